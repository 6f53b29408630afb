// The bridge screen in the real window on the devnet: a lock with a short allowance, the relay's
// mint seen after a Sync, a burn on BSC that sends nothing to the L1 endpoints, and an amount with
// too many decimals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Contract, Wallet, formatEther, parseEther } from '../../ui/node_modules/ethers/lib.esm/index.js';
import { By } from 'selenium-webdriver';
import { launch } from './lib/app.js';
import { devnet, freshAccount, importWallet, nodeClient, proxyStatus } from './lib/wallet.js';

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

const l1Requests = (s) => s.l1.requests + s.gateway.requests;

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

    // Burn back on BSC. Between the press and the burn's block nothing may reach the L1 endpoints.
    // Other tests share the devnet and its counters: a window with traffic of theirs is tried again;
    // a flow that itself reaches L1 fails every try.
    await app.driver.findElement(By.css('#bridge-direction option[value="bsc-to-l1"]')).click();
    assert.equal(await u.value('bridge-direction'), 'bsc-to-l1');
    const windows = [];
    for (let attempt = 0; attempt < 3; attempt++) {
      const bscNonce = await bsc.getTransactionCount(account.address);
      const needs = (await mtvx.allowance(account.address, CONTRACTS.BSC_MIRROR_BRIDGE)) < parseEther('1') ? 2 : 1;
      await u.type('bridge-amount', '1');
      await u.recordEntries();
      const before = await proxyStatus();
      await u.click('bridge-button');
      await waitUntil(async () => (await bsc.getTransactionCount(account.address)) - bscNonce === needs, 30000, 'burn mined');
      const after = await proxyStatus();
      await u.waitRecorded((e) => e.text === 'BSC 销毁交易成功！等待中继器在 L1 释放代币...', 'burn done');
      windows.push({ l1: l1Requests(after) - l1Requests(before), bsc: after.bsc.requests - before.bsc.requests, needs });
      if (windows.at(-1).l1 === 0) break;
    }
    const clean = windows.find((w) => w.l1 === 0);
    assert.ok(clean, 'a burn window without L1 requests: ' + JSON.stringify(windows));
    assert.ok(clean.bsc >= 4, 'the burn went to the BSC endpoint: ' + JSON.stringify(windows));
    assert.equal(windows[0].needs, 2, 'the first burn approved first');
    await u.waitEntry((e) => e.text === '余额与链上状态同步完成', 'refresh after the burn');
    assert.equal(await u.text('bridge-mtvx'), formatEther(parseEther('12.5') - parseEther(String(windows.length))).replace(/\.0$/, '') + ' mTVX');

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
