// Staking and governance reads and flows on the devnet's seeded contracts.
import { JsonRpcProvider, Wallet } from 'ethers';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { contract } from '../src/chain/contract';
import { CONTRACTS, TOKEN_ABI } from '../src/chain/endpoints';
import { parseUnits } from '../src/chain/parseUnits';
import { primaryProvider } from '../src/chain/primaryProvider';
import { loadTab } from '../src/app/tabDataLoad';
import { registerTabLoaders } from '../src/app/tabs';
import { readProposals } from '../src/features/governance/flow';
import { governance as governanceState, statusLook } from '../src/features/governance/state';
import { positionCells } from '../src/features/staking';
import { readPositions, stake, STAKING_ABI } from '../src/features/staking/flow';
import { staking, type Position } from '../src/features/staking/state';
import { translate } from '../src/shell/i18n';
import { getState, initialState, update } from '../src/shell/store';
import { DEMO_ADDRESS, fundedAccount, setMode } from './devnet';

let provider: JsonRpcProvider;
let error: ReturnType<typeof vi.spyOn>;
beforeAll(async () => {
  provider = await primaryProvider();
});
afterAll(() => provider.destroy());
beforeEach(() => {
  error?.mockRestore();
  error = vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('staking', () => {
  it('reads the seeded positions in order; the closed one whose pendingReward reverts gets "0.0"', async () => {
    const positions = await readPositions(Promise.resolve(provider), DEMO_ADDRESS);
    expect(positions.map((p) => [p.index, p.lockDays, p.apr])).toEqual([
      [0, 30, 8],
      [1, 90, 15],
      [2, 180, 25],
      [3, expect.any(Number), 12.5],
      [4, 365, 40],
    ]);
    expect(positions[3].amount).toBe('1234.5678');
    expect(positions[2].pendingReward).toBe('0.0');
    expect(Number(positions[0].pendingReward)).toBeGreaterThan(0);
    expect(error.mock.calls.map((c) => c[0])).toEqual(['Pending reward query failed:']);
  });

  it('yields no positions and a console line when getStakes cannot be read', async () => {
    const down = Promise.reject(new Error('connect ECONNREFUSED'));
    expect(await readPositions(down, DEMO_ADDRESS)).toEqual([]);
    expect(error.mock.calls.map((c) => c[0])).toEqual(['Staking fetch failed:']);
  });

  const row = (p: Partial<Position>): Position => ({ index: 3, amount: '0.0', lockDays: 30, apr: 8, pendingReward: '0.0', ...p });
  it.each<[string, Position, 'zh' | 'en', string[]]>([
    ['apr 1250 as 12.5%, amount as a locale number', row({ amount: '1234.5678', apr: 12.5 }), 'en', ['#3', '1,234.568 TVX', '30 Days', '12.5%', '0.0000 TVX']],
    ['pending interest rounded to four decimals', row({ pendingReward: '0.123456' }), 'en', ['#3', '0 TVX', '30 Days', '8%', '0.1235 TVX']],
    ['days in Chinese, a large apr without grouping', row({ lockDays: 365, apr: 1234.56, pendingReward: '12345.6' }), 'zh', ['#3', '0 TVX', '365 天', '1234.56%', '12345.6000 TVX']],
  ])('cells: %s', (_, position, language, cells) => {
    expect(positionCells(position, language)).toEqual(cells);
  });

  describe('stake flow', () => {
    let account: Wallet;
    const nonce = () => provider.getTransactionCount(account.address, 'latest');
    const allowance = (): Promise<bigint> => contract('TVX_TOKEN', TOKEN_ABI, provider).allowance(account.address, CONTRACTS.TVX_STAKING);

    beforeAll(async () => {
      account = await fundedAccount(parseUnits('500'));
      update({ ...initialState(), address: account.address, signer: { address: account.address, privateKey: account.privateKey }, unlocked: true });
      staking.set({ positions: [], stakeAmount: '', lockDays: 30 });
    });

    it.each<[string, bigint, number, number]>([
      ['allowance below the amount: one approve, then stake', 0n, 2, 30],
      ['allowance already enough: stake only', parseUnits('100'), 1, 365],
    ])('%s', async (_, before, transactions, lockDays) => {
      const owner = new Wallet(account.privateKey, provider);
      await (await contract('TVX_TOKEN', TOKEN_ABI, owner).approve(CONTRACTS.TVX_STAKING, before)).wait(1);
      staking.set({ stakeAmount: '12.5', lockDays });
      const start = await nonce();
      await stake();
      expect(getState().entry).toEqual({ level: 'success', zh: '成功新增质押仓位！', en: 'New staking position created successfully!' });
      expect((await nonce()) - start).toBe(transactions);
      expect(staking.get()).toMatchObject({ stakeAmount: '', lockDays, positions: [] }); // the list is not re-read
      const stakes = await contract('TVX_STAKING', STAKING_ABI, provider).getStakes(account.address);
      const last = stakes[stakes.length - 1];
      expect([last.amount, Number(last.lockDays)]).toEqual([parseUnits('12.5'), lockDays]);
      expect(await allowance()).toBe(before > parseUnits('12.5') ? before - parseUnits('12.5') : 0n);
    });

    it('an amount that does not parse fails with the library message and keeps the field', async () => {
      staking.set({ stakeAmount: '1,5' });
      const start = await nonce();
      await stake();
      expect(getState().entry.level).toBe('error');
      expect(getState().entry.en).toMatch(/^Staking failed: invalid decimal amount/);
      expect(getState().entry.zh).toBe('质押失败: ' + getState().entry.en.slice('Staking failed: '.length));
      expect(staking.get().stakeAmount).toBe('1,5');
      expect(await nonce()).toBe(start);
    });
  });
});

describe('governance', () => {
  it('reads ids 1..count one after the other, leaves out the withdrawn one and keeps the tuple id', async () => {
    const proposals = await readProposals(Promise.resolve(provider));
    expect(proposals.map((p) => [p.id, p.status, p.quadraticVoting])).toEqual([
      [1, 0, true],
      [2, 1, false],
      [3, 2, true],
      [5, 3, false],
      [6, 4, true],
      [107, 0, false],
    ]);
    expect(error.mock.calls.map((c) => [c[0], c[1]])).toEqual([['Proposal query failed for ID:', 4n]]);
  });

  it('yields no proposals and a console line when proposalCount cannot be read', async () => {
    expect(await readProposals(Promise.reject(new Error('down')))).toEqual([]);
    expect(error.mock.calls.map((c) => c[0])).toEqual(['Gov proposals fetch failed:']);
  });

  it.each<[number, string, string, boolean]>([
    [0, 'Active', 'online', true],
    [1, 'Passed', 'neon', false],
    [2, 'Ended', 'neon', false],
    [3, 'Executed', 'neon', false],
    [4, 'Ended', 'neon', false],
    [9, 'Ended', 'neon', false],
  ])('status %i shows "%s" (%s pill), buttons %s', (status, en, pill, votable) => {
    const look = statusLook(status);
    expect({ en: translate('en', look.label), pill: look.pill, votable: look.votable }).toEqual({ en, pill, votable });
  });
});

describe('tab data load of the governance tab', () => {
  beforeAll(registerTabLoaders);
  const load = () => loadTab({ activeTab: 'governance', address: DEMO_ADDRESS, signer: null });

  it('reads on the primary endpoint and stores the list, leaving its info entry', async () => {
    governanceState.set({ proposals: [] });
    await load();
    expect(governanceState.get().proposals.map((p) => p.id)).toEqual([1, 2, 3, 5, 6, 107]);
    expect(getState().entry).toEqual({ level: 'info', zh: '正在同步治理提案数据...', en: 'Synchronizing governance proposals...' });
    expect(getState().busy).toBe(false);
  });

  it('does not fail over: with the primary down the list is empty although the fallback answers', async () => {
    try {
      await setMode('l1', 'down');
      await load();
    } finally {
      await setMode('l1', 'pass');
    }
    expect(governanceState.get().proposals).toEqual([]);
    expect(error.mock.calls.map((c) => c[0])).toEqual(['Gov proposals fetch failed:']);
  });
});
