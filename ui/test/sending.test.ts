// Operation signers, the allowance top-up and the mirror read on the devnet's real chains.
import { Contract, getAddress, Wallet, type BaseWallet, type JsonRpcProvider } from 'ethers';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { allowanceTopUpThenCall } from '../src/chain/allowanceTopUpThenCall';
import { bscProvider } from '../src/chain/bscProvider';
import { contract } from '../src/chain/contract';
import { CONTRACTS, TOKEN_ABI } from '../src/chain/endpoints';
import { mirrorBalance } from '../src/chain/mirrorBalance';
import { operationSigner } from '../src/chain/operationSigner';
import { parseUnits } from '../src/chain/parseUnits';
import { primaryProvider } from '../src/chain/primaryProvider';
import { sendNative } from '../src/chain/sendNative';
import { wait } from '../src/chain/wait';
import { DEMO_ADDRESS, fundedAccount, resetProxy, setMode } from './devnet';

const STAKING_ABI = ['function stake(uint256 amount, uint256 lockDays)'];

let account: Wallet;
let provider: JsonRpcProvider;
let signer: BaseWallet;

beforeAll(async () => {
  account = await fundedAccount(parseUnits('100'));
});
afterAll(() => resetProxy());

describe('allowance top-up then call', () => {
  const STAKING = CONTRACTS.TVX_STAKING;
  const allowance = (): Promise<bigint> => contract('TVX_TOKEN', TOKEN_ABI, provider).allowance(signer.address, STAKING);
  const nonce = () => provider.getTransactionCount(signer.address, 'latest');
  const approve = async (amount: bigint) => wait(await contract('TVX_TOKEN', TOKEN_ABI, signer).approve(STAKING, amount));
  const stake = (lockDays: number) => (amount: bigint) =>
    contract('TVX_STAKING', STAKING_ABI, signer).stake(amount, lockDays);

  beforeAll(async () => {
    provider = await primaryProvider();
    signer = operationSigner(account, provider);
  });
  afterAll(() => provider.destroy());

  // Each stake consumes exactly the amount from the allowance, so what is left afterwards shows
  // what the top-up approved.
  it.each([
    ['none', 0n, 2, 0n],
    ['one wei short', parseUnits('1.25') - 1n, 2, 0n],
    ['exactly the amount', parseUnits('1.25'), 1, 0n],
    ['above the amount', parseUnits('1.25') + 7n, 1, 7n],
  ])('allowance %s: sends %#', async (_, before, transactions, left) => {
    await approve(before);
    const start = await nonce();
    const receipt = await allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', '1.25', signer, stake(30));
    expect(receipt.status).toBe(1);
    expect((await nonce()) - start).toBe(transactions);
    expect(await allowance()).toBe(left);
  });

  it('keeps an approval whose main call reverted, and the next attempt sends no approve', async () => {
    await approve(0n);
    const start = await nonce();
    await expect(allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', '2', signer, stake(31))).rejects.toThrow(
      /unknown lock tier/,
    );
    expect(await allowance()).toBe(parseUnits('2'));
    const afterFailure = await nonce();
    expect(afterFailure - start).toBe(1); // the approve; the reverted stake was refused at estimation
    await allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', '2', signer, stake(90));
    expect((await nonce()) - afterFailure).toBe(1);
  });

  it('sends nothing when the amount does not parse', async () => {
    const start = await nonce();
    await expect(allowanceTopUpThenCall('TVX_TOKEN', 'TVX_STAKING', '1e18', signer, stake(30))).rejects.toThrow();
    expect(await nonce()).toBe(start);
  });
});

describe('sending', () => {
  beforeAll(async () => {
    provider = await primaryProvider();
    signer = operationSigner(account, provider);
  });
  afterAll(() => provider.destroy());

  it('fills an EIP-1559 transaction with the node\'s chain id where blocks carry a base fee', async () => {
    const sent = await sendNative(signer, DEMO_ADDRESS.toLowerCase(), 1n);
    const receipt = await wait(sent);
    expect(receipt.status).toBe(1);
    expect(sent.type).toBe(2);
    expect(sent.chainId).toBe((await provider.getNetwork()).chainId);
    expect(sent.gasLimit).toBe(21000n);
    const block = await provider.getBlock(receipt.blockNumber);
    expect(sent.maxFeePerGas).toBeGreaterThanOrEqual(2n * block!.baseFeePerGas!);
  });

  it('fills a legacy transaction on a chain without a base fee (BSC)', async () => {
    const bsc = await bscProvider();
    try {
      const sent = await sendNative(operationSigner(account, bsc), DEMO_ADDRESS, 1n);
      await wait(sent);
      expect(sent.type).toBe(0);
      expect(sent.chainId).toBe(97n);
      expect(sent.gasPrice).toBeGreaterThan(0n);
    } finally {
      bsc.destroy();
    }
  });

  it('refuses an EIP-55 recipient with the case of one letter flipped', async () => {
    const flipped = DEMO_ADDRESS.replace(/[a-f]/, (c) => c.toUpperCase());
    expect(flipped).not.toBe(DEMO_ADDRESS);
    expect(getAddress(flipped.toLowerCase())).toBe(DEMO_ADDRESS);
    const start = await provider.getTransactionCount(signer.address);
    await expect(sendNative(signer, flipped, 1n)).rejects.toThrow(/bad address checksum/);
    expect(await provider.getTransactionCount(signer.address)).toBe(start);
  });
});

describe('mirror balance read', () => {
  afterEach(() => resetProxy());

  it('reads mTVX on BSC as a decimal text', async () => {
    const bsc = await bscProvider();
    const direct: bigint = await new Contract(CONTRACTS.TVX_MIRROR_TOKEN, TOKEN_ABI, bsc).balanceOf(DEMO_ADDRESS);
    bsc.destroy();
    const text = await mirrorBalance(DEMO_ADDRESS);
    expect(parseUnits(text)).toBe(direct);
    expect(text).toMatch(/^\d+\.\d+$/);
  });

  it.each([['down'], ['rpc-error']] as const)('gives "0.0" and a console line when BSC is %s', async (mode) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    try {
      await setMode('bsc', mode);
      expect(await mirrorBalance(DEMO_ADDRESS)).toBe('0.0');
      expect(warn.mock.calls.map((c) => c[0])).toEqual(['BSC balance fetch failed:']);
    } finally {
      warn.mockRestore();
    }
  });
});
