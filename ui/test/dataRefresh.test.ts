// The data refresh and the tab data load, on the devnet's real chains and its fault proxy.
import { Wallet } from 'ethers';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { RPC_ENDPOINTS } from '../src/chain/endpoints';
import { parseUnits } from '../src/chain/parseUnits';
import type { CachedTx } from '../src/shell/cachedTx';
import { dataRefresh } from '../src/shell/dataRefresh';
import { getState, initialState, subscribe, update, type ShellState, type TabId } from '../src/shell/store';
import { watchTabDataLoad } from '../src/app/tabDataLoad';
import { registerTabLoader } from '../src/shell/tabLoaders';
import { fundedAccount, setMode } from './devnet';

const KEPT: CachedTx = { tx_hash: '0x' + 'ab'.repeat(32), from_address: '0xF', to_address: '0xT', amount: '1 gTVX', timestamp: 1, status: 'Success' };

/** Every shell state the store went through while `run` ran. */
async function recordStates(run: () => Promise<void>): Promise<ShellState[]> {
  const seen: ShellState[] = [];
  const stop = subscribe(() => seen.push(getState()));
  try {
    await run();
  } finally {
    stop();
  }
  return seen;
}

let account: Wallet;
let warn: ReturnType<typeof vi.spyOn>;

beforeAll(async () => {
  account = await fundedAccount(parseUnits('42.5'));
});
beforeEach(() => {
  update({ ...initialState(), mirrorBalance: 'unread', history: [KEPT] });
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(async () => {
  warn.mockRestore();
  // Back to pass without zeroing the counters that other runs on this devnet may be reading.
  await setMode('l1', 'pass');
  await setMode('gateway', 'pass');
});

describe('data refresh', () => {
  it('does nothing at all without an address', async () => {
    const states = await recordStates(() => dataRefresh(''));
    expect(states).toEqual([]);
  });

  it('reads both balances and the mirror, keeps the history it cannot read, and posts success', async () => {
    const states = await recordStates(() => dataRefresh(account.address));
    const s = getState();
    expect([s.nativeBalance, s.tokenBalance, s.mirrorBalance]).toEqual(['10.0', '42.5', '0.0']);
    expect(s.entry).toEqual({ level: 'success', zh: '余额与链上状态同步完成', en: 'Account balances and state synchronized successfully' });
    // No host in this process: the history command fails, the list stays and a console line says so.
    expect(s.history).toEqual([KEPT]);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(['Cached transactions query non-fatal warning:']);
    expect(states[0].busy).toBe(true);
    expect(s.busy).toBe(false);
  });

  it('stores the native balance the moment it is read, before a token read that fails on the primary', async () => {
    await setMode('l1', 'balance-only');
    const states = await recordStates(() => dataRefresh(account.address));
    // The primary's value shows while the token balance is still unread, then both come from the fallback.
    expect(states.some((s) => s.nativeBalance === '10.0' && s.tokenBalance === '0.0')).toBe(true);
    expect(getState().tokenBalance).toBe('42.5');
    expect(getState().entry.level).toBe('success');
    expect(warn.mock.calls[0][0]).toBe('RPC failed on ' + RPC_ENDPOINTS[0] + ':');
  });

  it('succeeds on the fallback with the primary down', async () => {
    await setMode('l1', 'down');
    await dataRefresh(account.address);
    expect(getState().entry.level).toBe('success');
    expect(getState().tokenBalance).toBe('42.5');
  });

  it('with both endpoints down posts the warning with the last error and reads neither the mirror nor the history', async () => {
    update({ nativeBalance: '7.0', tokenBalance: '8.0' });
    await setMode('l1', 'down');
    await setMode('gateway', 'rpc-error');
    await dataRefresh(account.address);
    const s = getState();
    expect(s.entry.level).toBe('warning');
    expect(s.entry.zh.startsWith('余额与合约查询受限: ')).toBe(true);
    expect(s.entry.en.startsWith('Balance & contract queries limited: ')).toBe(true);
    const message = s.entry.en.slice('Balance & contract queries limited: '.length);
    expect(s.entry.zh).toBe('余额与合约查询受限: ' + message);
    expect(message).not.toMatch(/ECONNREFUSED|All RPC endpoints unreachable/); // the fallback's error
    expect([s.nativeBalance, s.tokenBalance, s.mirrorBalance, s.history]).toEqual(['7.0', '8.0', 'unread', [KEPT]]);
    expect(s.busy).toBe(false);
  });
});

describe('tab data load', () => {
  const loads: { tab: TabId; address: string }[] = [];
  let stopWatching: () => void;
  beforeAll(() => {
    // A loader of our own on one of the loaded tabs, recording what the shell hands it.
    registerTabLoader('faucet', async ({ address }) => {
      loads.push({ tab: 'faucet', address });
    });
    stopWatching = watchTabDataLoad();
  });
  afterAll(() => stopWatching());
  beforeEach(() => {
    loads.length = 0;
  });

  const flush = () => new Promise((r) => setTimeout(r, 20));

  it.each<[string, Partial<ShellState>[], number]>([
    ['tab changes while unlocked with an address', [{ unlocked: true, address: '0xA' }, { activeTab: 'faucet' }], 1],
    ['entering the tab again loads again', [{ unlocked: true, address: '0xA', activeTab: 'faucet' }, { activeTab: 'dashboard' }, { activeTab: 'faucet' }], 2],
    ['unlocking while on the tab', [{ activeTab: 'faucet', address: '0xA' }, { unlocked: true }], 1],
    ['a new address on the tab', [{ activeTab: 'faucet', address: '0xA', unlocked: true }, { address: '0xB' }], 2],
    ['no address', [{ unlocked: true }, { activeTab: 'faucet' }], 0],
    ['still locked', [{ address: '0xA' }, { activeTab: 'faucet' }], 0],
    ['a change of something else (busy, language)', [{ activeTab: 'faucet', address: '0xA', unlocked: true }, { busy: true }, { language: 'en' }], 1],
  ])('%s', async (_, steps, expected) => {
    for (const step of steps) {
      update(step);
      await flush();
    }
    expect(loads.length).toBe(expected);
  });

  it('posts the tab\'s info entry, spins the busy flag while the loader runs, and posts nothing after it', async () => {
    update({ address: account.address, unlocked: true });
    const states = await recordStates(async () => {
      update({ activeTab: 'faucet' });
      await flush();
    });
    const expected = { level: 'info', zh: '正在校验空投与 Gas 申领资格...', en: 'Verifying Gas faucet and airdrop claim status...' };
    expect(getState().entry).toEqual(expected);
    expect(states.filter((s) => s.busy).length).toBeGreaterThan(0);
    expect(getState().busy).toBe(false);
    expect(loads).toEqual([{ tab: 'faucet', address: account.address }]);
  });

  it.each<[TabId]>([['dashboard'], ['bridge'], ['settings']])('loads nothing for "%s"', async (tab) => {
    update({ address: account.address, unlocked: true, activeTab: 'faucet' });
    await flush();
    const states = await recordStates(async () => {
      update({ activeTab: tab });
      await flush();
    });
    expect(states.map((s) => s.busy)).toEqual([false]);
    expect(getState().entry.en).toBe('Verifying Gas faucet and airdrop claim status...');
  });
});
