// The staking contract: the positions read of the tab load, and the stake, claim and unstake
// operations.
import type { JsonRpcProvider } from 'ethers';
import { allowanceTopUpThenCall } from '../../chain/allowanceTopUpThenCall';
import { contract } from '../../chain/contract';
import { formatUnits } from '../../chain/formatUnits';
import { wait } from '../../chain/wait';
import type { TextKey } from '../../shell/i18n';
import { runOperation } from '../../shell/operation';
import type { TabLoader } from '../../shell/tabLoaders';
import { staking, type Position } from './state';

export const STAKING_ABI = [
  'function getStakes(address user) external view returns (tuple(uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)[])',
  'function pendingReward(address user, uint256 stakeIndex) external view returns (uint256)',
  'function stake(uint256 amount, uint256 lockDays) external',
  'function unstake(uint256 stakeIndex) external',
  'function claimReward(uint256 stakeIndex) external',
  'function upgradeTier(uint256 stakeIndex, uint256 newLockDays) external',
] as const;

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

/** The tab load of "staking". */
export const loadPositions: TabLoader = async ({ provider, address }) => {
  staking.set({ positions: await readPositions(provider(), address) });
};

export async function stake(): Promise<void> {
  const { stakeAmount, lockDays } = staking.get();
  if (stakeAmount === '') return;
  await runOperation({
    start: { key: 'staking.staking' },
    failed: 'staking.failed',
    async send(signer) {
      const pool = contract('TVX_STAKING', STAKING_ABI, signer);
      await allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', stakeAmount, signer, (amount) => pool.stake(amount, lockDays));
      return { key: 'staking.done' };
    },
    succeeded: () => staking.set({ stakeAmount: '' }),
  });
}

const ROW_FLOWS: Readonly<Record<'claimReward' | 'unstake', { start: TextKey; done: TextKey; failed: TextKey }>> = {
  claimReward: { start: 'staking.claiming', done: 'staking.claimed', failed: 'staking.claimFailed' },
  unstake: { start: 'staking.unstaking', done: 'staking.unstaked', failed: 'staking.unstakeFailed' },
};

/** A row's Claim or Unstake button, with the index of the last read. */
export async function rowFlow(method: keyof typeof ROW_FLOWS, index: number): Promise<void> {
  const texts = ROW_FLOWS[method];
  await runOperation({
    start: { key: texts.start },
    failed: texts.failed,
    async send(signer) {
      const pool = contract('TVX_STAKING', STAKING_ABI, signer);
      await wait(await pool[method](index));
      return { key: texts.done };
    },
  });
}
