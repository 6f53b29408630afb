// The failover read against the devnet's fault proxy: primary "/" and gateway "/rpc".
import type { JsonRpcProvider } from 'ethers';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { contract } from '../src/chain/contract';
import { RPC_ENDPOINTS, TOKEN_ABI } from '../src/chain/endpoints';
import { failoverRead } from '../src/chain/failoverRead';
import { DEMO_ADDRESS, calls, resetProxy, setMode, type Mode } from './devnet';

const [PRIMARY, FALLBACK] = RPC_ENDPOINTS;

// The data refresh's read: two calls that must come from the same node.
async function balances(provider: JsonRpcProvider): Promise<[bigint, bigint]> {
  const native = await provider.getBalance(DEMO_ADDRESS);
  const token: bigint = await contract('TVX_TOKEN', TOKEN_ABI, provider).balanceOf(DEMO_ADDRESS);
  return [native, token];
}

let warn: ReturnType<typeof vi.spyOn>;
let expected: [bigint, bigint];

beforeEach(async () => {
  await resetProxy();
  expected = await failoverRead(balances, [PRIMARY]);
  await resetProxy();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(async () => {
  warn.mockRestore();
  await resetProxy();
});

const failedLines = () => warn.mock.calls.map((c) => c[0]);

describe('failover read', () => {
  it('reads from the primary alone while it answers', async () => {
    expect(await failoverRead(balances)).toEqual(expected);
    expect(await calls('gateway')).toEqual({});
    expect(warn).not.toHaveBeenCalled();
  });

  it('runs the whole read again on the fallback when the primary fails its second call', async () => {
    await setMode('l1', 'balance-only');
    expect(await failoverRead(balances)).toEqual(expected);
    const primary = await calls('l1');
    const fallback = await calls('gateway');
    expect(primary.eth_getBalance).toBe(1);
    expect(primary.eth_call).toBe(1);
    expect(fallback.eth_getBalance).toBe(1); // the call that had succeeded runs again
    expect(fallback.eth_call).toBe(1);
    expect(failedLines()).toEqual(['RPC failed on ' + PRIMARY + ':']);
    expect((warn.mock.calls[0][1] as { code?: string }).code).toBe('CALL_EXCEPTION'); // the refused eth_call
  });

  it.each<[Mode]>([['down'], ['rpc-error'], ['http-500'], ['stall']])(
    'moves on to the fallback when the primary is %s',
    async (mode) => {
      await setMode('l1', mode);
      expect(await failoverRead(balances)).toEqual(expected);
      expect(failedLines()).toEqual(['RPC failed on ' + PRIMARY + ':']);
    },
  );

  it.each<[Mode, Mode, RegExp]>([
    ['down', 'rpc-error', /injected fault: node unavailable/],
    ['rpc-error', 'http-500', /500/],
    ['http-500', 'down', /ECONNREFUSED|fetch failed|connect/i],
  ])('with the primary %s and the fallback %s, raises the fallback\'s error', async (first, second, error) => {
    await setMode('l1', first);
    await setMode('gateway', second);
    const failure = await failoverRead(balances).then(
      () => new Error('read succeeded'),
      (e: Error) => e,
    );
    expect(failure.message).toMatch(error);
    expect(failure.message).not.toContain('All RPC endpoints unreachable');
    expect(failedLines()).toEqual(['RPC failed on ' + PRIMARY + ':', 'RPC failed on ' + FALLBACK + ':']);
    expect(warn.mock.calls[1][1]).toBe(failure);
  });

  it('raises "All RPC endpoints unreachable" only for an empty endpoint list', async () => {
    await expect(failoverRead(balances, [])).rejects.toThrowError(/^All RPC endpoints unreachable$/);
    expect(warn).not.toHaveBeenCalled();
  });
});
