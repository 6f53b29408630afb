// The faucet and claims screen in the real window against the devnet's loopback services, with
// scripted answers for the cases the real services never give. Every rule fires once and lapses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from '../../ui/node_modules/ethers/lib.esm/index.js';
import { launch } from './lib/app.js';
import { importWallet, requestsOf, script } from './lib/wallet.js';

const DRIP_PREFIX = '成功领取 10 gTVX (Gas)！TX: ';

test('faucet: status, drip answers, in-flight guard, claims card; both languages', async () => {
  const account = Wallet.createRandom();
  const address = account.address;
  const app = await launch();
  try {
    const u = await importWallet(app, account.privateKey);
    // The service's rules answer whoever asks first, and other tests share the service: when
    // another client took the scripted answer, script it again and enter the tab again.
    for (let attempt = 0; ; attempt++) {
      await script('faucet', { path: '/api/claim-status', status: 200, body: { address, claimed: true } });
      await u.tab('faucet');
      await app.driver.wait(async () => (await u.exists('drip-claimed')) || (await u.exists('drip-button')), 10000);
      await app.driver.wait(async () => (await requestsOf('faucet', address)).length >= 2 + attempt, 10000, 'status read');
      if ((await u.exists('drip-claimed')) || attempt === 2) break;
      await u.tab('dashboard');
    }
    // Claimed at once: the disabled claimed button, no claim button.
    assert.equal(await u.text('drip-claimed'), '已成功领回 Onboarding gTVX (Gas) 资金');
    assert.equal(await u.attr('drip-claimed', 'disabled'), 'true');
    assert.equal(await u.exists('drip-button'), false);
    const statusReads = (await requestsOf('faucet', address)).filter((q) => q.path === '/api/claim-status');
    assert.ok(statusReads.length >= 2, 'one read after onboarding, one on entering the tab');
    assert.equal(statusReads[0].query.address, address);

    // Entering the tab again reads the real status (a new address: not claimed) and the flag goes back.
    await u.tab('dashboard');
    await u.tab('faucet');
    assert.equal(await u.text('drip-button'), '立即领 10 gTVX (Gas)');
    assert.equal((await u.entry()).text, '正在校验空投与 Gas 申领资格...');
    await app.screenshot('faucet-zh');

    // Drip answers. Each case ends with the drip button back (a tab re-entry re-reads the status).
    const cases = [
      ['200 without txHash', { status: 200, body: { success: true } }, { level: 'success', text: DRIP_PREFIX }],
      ['429 with error', { status: 429, body: { error: 'slow down' } }, { level: 'error', text: '申领失败: slow down' }],
      ['429 without error', { status: 429, body: { note: 'x' } }, { level: 'error', text: '申领失败: 未知服务器错误' }],
    ];
    for (const [name, answer, expected] of cases) {
      if (!(await u.exists('drip-button'))) {
        await u.tab('dashboard');
        await u.tab('faucet');
      }
      await script('faucet', { path: '/api/claim', method: 'POST', ...answer });
      await u.recordEntries();
      await u.click('drip-button');
      const entry = await u.waitRecorded((e) => e.level !== 'info', name);
      assert.deepEqual(entry, expected, name);
    }
    // The 200 answer set the flag; the refusals did not.
    assert.equal(await u.exists('drip-button'), true);

    // An HTML error page: the request-failed entry carries the JSON parser's own message.
    await script('faucet', { path: '/api/claim', method: 'POST', status: 502, text: '<html>Bad Gateway</html>' });
    await u.click('drip-button');
    const failed = await u.waitEntry((e) => e.level === 'error', '502');
    // The engine's own JSON parser message for that body.
    const parserMessage = await app.driver.executeAsyncScript((done) => {
      new Response('<html>Bad Gateway</html>').json().catch((e) => done(e.message));
    });
    assert.ok(parserMessage.length > 0);
    assert.equal(failed.text, 'Faucet 接口请求失败: ' + parserMessage);

    // In flight: the label changes and a second press sends nothing.
    await script('faucet', { path: '/api/claim', method: 'POST', status: 429, body: { error: 'busy' }, delayMs: 1500 });
    const before = (await requestsOf('faucet', address)).filter((q) => q.path === '/api/claim').length;
    await u.click('drip-button');
    assert.equal(await u.text('drip-button'), '正在极速注入 Drip...');
    await u.click('drip-button');
    await u.waitEntry((e) => e.text === '申领失败: busy', 'delayed refusal');
    const claims = (await requestsOf('faucet', address)).filter((q) => q.path === '/api/claim');
    assert.equal(claims.length - before, 1);
    assert.deepEqual(claims.at(-1).body, { address });
    assert.equal(await u.text('drip-button'), '立即领 10 gTVX (Gas)');

    // Claims card: an e-mail of spaces shows the message box and sends nothing.
    await u.type('claim-email', '   ');
    await u.click('claim-button');
    assert.equal(await u.alert(), '请输入您的邮箱地址！');
    assert.equal((await requestsOf('claims', address)).length, 0);

    // Trimmed e-mail, blank order id sent as "" (keys in this order); refusal without error text.
    await script('claims', { path: '/api/claims', method: 'POST', status: 404, body: {} });
    await u.type('claim-email', '  demo@talvex.dev   ');
    await u.type('claim-order', '   ');
    await u.click('claim-button');
    assert.deepEqual(await u.waitEntry((e) => e.level === 'error', 'claims 404'), {
      level: 'error',
      text: '兑付核对失败: 未找到有效申购额度',
    });
    const sent = (await requestsOf('claims', address)).at(-1);
    assert.equal(JSON.stringify(sent.body), JSON.stringify({ address, email: 'demo@talvex.dev', orderId: '' }));
    assert.equal(await u.value('claim-email'), '  demo@talvex.dev   ', 'the fields keep their text');

    await script('claims', { path: '/api/claims', method: 'POST', status: 409, body: { error: 'already claimed' } });
    await u.click('claim-button');
    assert.equal((await u.waitEntry((e) => e.level === 'error' && e.text.includes('already'), 'claims 409')).text, '兑付核对失败: already claimed');

    await script('claims', { path: '/api/claims', method: 'POST', status: 502, text: '<html>Bad Gateway</html>' });
    await u.click('claim-button');
    assert.equal((await u.waitEntry((e) => e.text.startsWith('兑付接口'), 'claims 502')).text, '兑付接口请求失败: ' + parserMessage);

    // English, then the real services: a real drip (a real hash, then the data refresh shows the gas).
    await u.language('en');
    await u.type('claim-email', '');
    await u.click('claim-button');
    assert.equal(await u.alert(), 'Please enter your email address!');
    await u.recordEntries();
    await u.click('drip-button');
    const drip = await u.waitRecorded((e) => e.text.startsWith('10 gTVX (Gas) claimed successfully! TX: '), 'real drip');
    assert.equal(drip.level, 'success');
    assert.match(drip.text, /TX: 0x[0-9a-f]{64}$/);
    await u.waitEntry((e) => e.text === 'Account balances and state synchronized successfully', 'refresh after the drip');
    assert.equal(await u.text('drip-claimed'), 'Onboarding gTVX (Gas) successfully claimed');
    await u.type('claim-email', 'demo@talvex.dev');
    await app.screenshot('faucet-en');
  } finally {
    await app.stop();
  }
});
