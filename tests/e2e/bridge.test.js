// The bridge screen in the real window on the devnet: a lock with a short allowance, the relay's
// mint seen after a Sync, a burn on BSC that sends nothing to the L1 endpoints, and an amount with
// too many decimals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Contract, Wallet, parseEther } from '../../ui/node_modules/ethers/lib.esm/index.js';
import { By } from 'selenium-webdriver';
import { launch } from './lib/app.js';
import { devnet, freshAccount, importWallet, nodeClient, proxyStatus } from './lib/wallet.js';
import { setMode } from './lib/devnet.js';

const TOKEN_ABI = [
  'function approve(address,uint256) returns (bool)',
  'function allowance(address,address) view returns (uint256)',
  'function balanceOf(address) view returns (uint256)',
];
const { CONTRACTS } = devnet;

async function waitUntil(check, ms, what) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}


test('bridge: lock with a short allowance, relay mint after Sync, burn on BSC only, bad amount', async () => {
  const account = await freshAccount(parseEther('100'));
  const l1 = nodeClient('l1');
  const bsc = nodeClient('bsc');
  const tvx = new Contract(CONTRACTS.TVX_TOKEN, TOKEN_ABI, l1);
  const mtvx = new Contract(CONTRACTS.TVX_MIRROR_TOKEN, TOKEN_ABI, bsc);
  // An allowance below the amount: the flow must approve exactly the amount once, then lock.
  await (await tvx.connect(new Wallet(account.privateKey, l1)).approve(CONTRACTS.BSC_BRIDGE, parseEther('1'))).wait(1);
  const app = await launch();
  try {
    const u = await importWallet(app, account.privateKey);
    await u.tab('bridge');
    await u.waitEntry((e) => e.text === '余额与链上状态同步完成', 'first refresh');
    assert.equal(await u.text('bridge-tvx'), '100 TVX');
    assert.equal(await u.text('bridge-mtvx'), '0 mTVX');
    assert.equal(await u.text('bridge-gas'), '10 gTVX');

    // Lock 12.5 TVX.
    const nonce0 = await l1.getTransactionCount(account.address);
    await u.type('bridge-amount', '12.5');
    await u.recordEntries();
    await u.click('bridge-button');
    await u.waitRecorded((e) => e.text === '余额与链上状态同步完成', 'refresh after the lock');
    const seen = (await u.entries()).map((e) => e.level + ': ' + e.text);
    assert.deepEqual(seen.slice(0, 2), ['info: 正在构造跨链桥交易...', 'success: L1 锁定交易成功！等待中继器在 BSC 铸造代币...']);
    assert.equal(seen.filter((t) => t.endsWith('余额与链上状态同步完成')).length, 1, 'exactly one data refresh');
    assert.equal((await l1.getTransactionCount(account.address)) - nonce0, 2, 'one approve, then the lock');
    assert.equal(await tvx.allowance(account.address, CONTRACTS.BSC_BRIDGE), 0n, 'the approval was exactly the amount');
    assert.equal(await u.value('bridge-amount'), '');
    assert.equal(await u.value('bridge-direction'), 'l1-to-bsc');
    assert.equal(await u.text('bridge-tvx'), '87.5 TVX');

    // The relay mints on BSC; the tile shows it after a Sync.
    await waitUntil(async () => (await mtvx.balanceOf(account.address)) === parseEther('12.5'), 30000, 'relay mint');
    await u.click('sync-button');
    await app.driver.wait(async () => (await u.text('bridge-mtvx')) === '12.5 mTVX', 15000, 'mTVX tile');
    await app.screenshot('bridge-zh');

    // Burn back on BSC with both L1 endpoints down: the burn must need nothing from them. (Counting
    // L1 requests instead races with the data refresh that follows a successful burn.)
    await app.driver.findElement(By.css('#bridge-direction option[value="bsc-to-l1"]')).click();
    assert.equal(await u.value('bridge-direction'), 'bsc-to-l1');
    const bscNonce = await bsc.getTransactionCount(account.address);
    const needs = (await mtvx.allowance(account.address, CONTRACTS.BSC_MIRROR_BRIDGE)) < parseEther('1') ? 2 : 1;
    assert.equal(needs, 2, 'the first burn approves first');
    await u.type('bridge-amount', '1');
    await u.recordEntries();
    const before = await proxyStatus();
    await setMode('l1', 'down');
    await setMode('gateway', 'down');
    try {
      await u.click('bridge-button');
      await waitUntil(async () => (await bsc.getTransactionCount(account.address)) - bscNonce === needs, 30000, 'burn mined');
      await u.waitRecorded((e) => e.text === 'BSC 销毁交易成功！等待中继器在 L1 释放代币...', 'burn done');
    } finally {
      await setMode('l1', 'pass');
      await setMode('gateway', 'pass');
    }
    const after = await proxyStatus();
    assert.ok(after.bsc.requests - before.bsc.requests >= 4, 'the burn went to the BSC endpoint');
    // The refresh after the burn found L1 down; a Sync with the endpoints back shows the burn.
    await u.click('sync-button');
    await u.waitEntry((e) => e.text === '余额与链上状态同步完成', 'refresh after the burn');
    assert.equal(await u.text('bridge-mtvx'), '11.5 mTVX');

    // 19 significant fraction digits: the conversion fails, the amount stays.
    await u.type('bridge-amount', '1.1234567890123456789');
    await u.click('bridge-button');
    const failed = await u.waitEntry((e) => e.level === 'error', 'failed entry');
    assert.match(failed.text, /^跨链交易失败: .+/);
    assert.equal(await u.value('bridge-amount'), '1.1234567890123456789');

    await u.language('en');
    await u.type('bridge-amount', '25');
    await app.screenshot('bridge-en');
  } finally {
    await app.stop();
    l1.destroy();
    bsc.destroy();
  }
});
