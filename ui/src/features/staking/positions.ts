// The staking contract, the position read and the three write flows.
import type { JsonRpcProvider } from 'ethers';
import { allowanceTopUpThenCall } from '../../chain/allowanceTopUpThenCall';
import { contract } from '../../chain/contract';
import { formatUnits } from '../../chain/formatUnits';
import { operationSigner } from '../../chain/operationSigner';
import { primaryProvider } from '../../chain/primaryProvider';
import { wait } from '../../chain/wait';
import { dataRefresh } from '../../shell/dataRefresh';
import { featureStore } from '../../shell/featureStore';
import { errorMessage } from '../../shell/format';
import { getState, post, setBusy } from '../../shell/store';

export const STAKING_ABI = [
  'function getStakes(address user) external view returns (tuple(uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)[])',
  'function pendingReward(address user, uint256 stakeIndex) external view returns (uint256)',
  'function stake(uint256 amount, uint256 lockDays) external',
  'function unstake(uint256 stakeIndex) external',
  'function claimReward(uint256 stakeIndex) external',
  'function upgradeTier(uint256 stakeIndex, uint256 newLockDays) external',
] as const;

export interface Position {
  /** Position in the array getStakes returned: the stakeIndex of the other calls. */
  index: number;
  amount: string;
  lockDays: number;
  /** Percent: the contract keeps hundredths of a percent. */
  apr: number;
  pendingReward: string;
}

/** The only durations offered; the number of days is what the contract receives. */
export const LOCK_TIERS = [
  { days: 30, zh: 'Bronze (30天/8% APR)', en: 'Bronze (30 Days / 8% APR)' },
  { days: 90, zh: 'Silver (90天/15% APR)', en: 'Silver (90 Days / 15% APR)' },
  { days: 180, zh: 'Gold (180天/25% APR)', en: 'Gold (180 Days / 25% APR)' },
  { days: 365, zh: 'Platinum (365天/40% APR)', en: 'Platinum (365 Days / 40% APR)' },
] as const;

export const staking = featureStore({
  positions: [] as readonly Position[],
  stakeAmount: '',
  lockDays: 30 as number,
});

interface RawStake {
  amount: bigint;
  lockDays: bigint;
  apr: bigint;
}

/**
 * The address's positions in the contract's order: getStakes, then every pendingReward at once.
 * A failing getStakes yields no positions; a failing pendingReward gives "0.0" for its row.
 */
export async function readPositions(provider: Promise<JsonRpcProvider>, address: string): Promise<Position[]> {
  let pool;
  let stakes: RawStake[];
  try {
    pool = contract('TVX_STAKING', STAKING_ABI, await provider);
    stakes = await pool.getStakes(address);
  } catch (e) {
    console.error('Staking fetch failed:', e);
    return [];
  }
  const rewards = await Promise.all(
    stakes.map(async (_, index) => {
      try {
        return formatUnits(await pool.pendingReward(address, index));
      } catch (e) {
        console.error('Pending reward query failed:', e);
        return '0.0';
      }
    }),
  );
  return stakes.map((s, index) => ({
    index,
    amount: formatUnits(s.amount),
    lockDays: Number(s.lockDays),
    apr: Number(s.apr) / 100,
    pendingReward: rewards[index],
  }));
}

export async function stake(): Promise<void> {
  const { stakeAmount, lockDays } = staking.get();
  const { signer, address } = getState();
  if (stakeAmount === '' || signer === null) return;
  setBusy(true);
  post('info', '正在发送质押交易...', 'Dispatching stake locking transaction...');
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await primaryProvider();
    const op = operationSigner(signer, provider);
    const pool = contract('TVX_STAKING', STAKING_ABI, op);
    await allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', stakeAmount, op, (amount) => pool.stake(amount, lockDays));
    post('success', '成功新增质押仓位！', 'New staking position created successfully!');
    staking.set({ stakeAmount: '' });
    void dataRefresh(address);
  } catch (e) {
    post('error', '质押失败: ' + errorMessage(e), 'Staking failed: ' + errorMessage(e));
  } finally {
    provider?.destroy();
    setBusy(false);
  }
}

const ROW_FLOWS = {
  claimReward: {
    start: ['正在提取利息...', 'Harvesting pending interest...'],
    done: ['利息提取成功！', 'Interest harvested successfully!'],
    failed: ['提取失败: ', 'Harvest failed: '],
  },
  unstake: {
    start: ['正在提取本金与收益...', 'Unstaking principal and accrued earnings...'],
    done: ['取回质押成功！', 'Unstaked and exited successfully!'],
    failed: ['取回质押失败: ', 'Unstaking exit failed: '],
  },
} as const;

/** A row's Claim or Unstake button, with the index of the last read. */
export async function rowFlow(method: keyof typeof ROW_FLOWS, index: number): Promise<void> {
  const { signer, address } = getState();
  if (signer === null) return;
  const texts = ROW_FLOWS[method];
  setBusy(true);
  post('info', texts.start[0], texts.start[1]);
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await primaryProvider();
    const pool = contract('TVX_STAKING', STAKING_ABI, operationSigner(signer, provider));
    await wait(await pool[method](index));
    post('success', texts.done[0], texts.done[1]);
    void dataRefresh(address);
  } catch (e) {
    post('error', texts.failed[0] + errorMessage(e), texts.failed[1] + errorMessage(e));
  } finally {
    provider?.destroy();
    setBusy(false);
  }
}
