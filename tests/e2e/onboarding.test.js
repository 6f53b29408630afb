// Onboarding and the shell in the real window: create, import, unlock, derivation failure,
// language switch, navigation and the address copy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { HDNodeWallet } from '../../ui/node_modules/ethers/lib.esm/index.js';
import { launch } from './lib/app.js';
import { acceptAlert, fresh } from './lib/wallet.js';

// The devnet's demo account (devnet/lib/constants.mjs); importing needs no running chain.
const DEMO_PHRASE = 'expire fever female blur hole mistake nose chair curious brush father beach';
const DEMO_ADDRESS = '0xd67F00C64152362F2d5e9f90993Ce5B4eEe7d544';
const DEMO_KEY = 'c23dd65351c6532303007ed9abb57f0a7a2656394cdfaa7e0866e4f51b8a638b';
const short = (a) => a.slice(0, 10) + '...' + a.slice(34);


function ui(app) {
  const d = app.driver;
  const el = (id) => d.wait(until.elementLocated(By.id(id)), 10000);
  const attr = (id, name) => fresh(async () => (await el(id)).getAttribute(name));
  const self = {
    el,
    attr,
    text: (id) => fresh(async () => (await el(id)).getText()),
    click: async (id) => (await el(id)).click(),
    type: async (id, text) => {
      const e = await el(id);
      await e.clear();
      await e.sendKeys(text);
    },
    view: async () => d.findElement(By.css('[data-view]')).getAttribute('data-view'),
    waitView: (name) => d.wait(async () => (await d.findElements(By.css(`[data-view="${name}"]`))).length === 1, 10000, `view ${name}`),
    waitMain: () => el('header-address'),
    alert: () => acceptAlert(d),
    entry: async () => ({ text: await self.text('telemetry-text'), level: await attr('telemetry-level', 'data-level') }),
    // Any answer but "Wallet not unlocked" shows that the page handed a key to the host.
    hostHasKey: async () => (await app.invoke('encrypt_audio', { inputPath: '/nonexistent/in.mp3', outputPath: '/tmp/out.tvx' })).err !== 'Wallet not unlocked',
  };
  return self;
}

test('create: the phrase is shown, a one-character password is enough, the main layout shows its address', async () => {
  const app = await launch();
  try {
    const u = ui(app);
    await u.waitView('welcome');
    assert.equal(await app.driver.getTitle(), 'TALVEX Desktop Wallet');
    assert.match(await u.text('create-button'), /创建新钱包/);
    await app.screenshot('onboarding-welcome');

    await u.click('create-button');
    await u.waitView('create');
    const phrase = await u.text('generated-phrase');
    assert.equal(phrase.split(' ').length, 12);
    await app.screenshot('onboarding-create');

    await u.click('create-confirm');
    assert.equal(await u.alert(), '请输入密码以保护密钥');
    assert.equal(await u.view(), 'create');

    // Enter in the create field does nothing; only the button creates.
    await u.type('create-password', 'x' + Key.ENTER);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await u.view(), 'create');
    assert.equal((await app.invoke('check_wallet_exists')).ok, false);

    await u.click('create-confirm');
    await u.waitMain();
    const address = HDNodeWallet.fromPhrase(phrase, '', "m/44'/60'/0'/0/0").address;
    assert.equal(await u.text('header-address'), short(address));
    assert.equal((await app.invoke('check_wallet_exists')).ok, true);
    assert.equal((await app.invoke('unlock_wallet', { password: 'x' })).ok, phrase);
    await app.driver.wait(u.hostHasKey, 5000, 'the host got the session key');
    assert.match(await u.text('version-pill'), /^v1\.4\.1$/);
    await app.screenshot('main-layout');

    // Language switch re-renders every text, the current entry included: by now the data
    // refresh that the onboarding started has posted its entry.
    await app.driver.wait(async () => (await u.entry()).text === '余额与链上状态同步完成', 30000, 'the data refresh entry');
    assert.deepEqual(await u.entry(), { text: '余额与链上状态同步完成', level: 'success' });
    assert.equal(await u.text('language-button'), 'EN');
    await u.click('language-button');
    assert.deepEqual(await u.entry(), { text: 'Account balances and state synchronized successfully', level: 'success' });
    assert.equal(await u.text('language-button'), '中文');
    assert.equal(await u.text('tab-bridge'), 'BSC Bridge');
    await app.screenshot('main-layout-en');

    // Navigation.
    await u.click('tab-staking');
    assert.equal(await u.attr('content', 'data-active-tab'), 'staking');
    assert.match(await u.attr('tab-staking', 'class'), /\bactive\b/);
    assert.doesNotMatch(await u.attr('tab-dashboard', 'class'), /\bactive\b/);

    // Copy: a check mark for 2000 ms, then the copy icon again.
    await u.click('copy-address');
    const copied = () => app.driver.findElements(By.css('#copy-address [data-copied]'));
    assert.equal((await copied()).length, 1);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal((await copied()).length, 1);
    await app.driver.wait(async () => (await copied()).length === 0, 2000, 'check mark cleared');
  } finally {
    await app.stop();
  }
});

test('import: the tab only changes the label; a phrase in the Private Key tab and a key in the Mnemonic tab both work', async () => {
  for (const [tab, text, label] of [
    ['import-tab-private-key', `  ${DEMO_PHRASE}   `, '输入 0x 开头的私钥十六进制字符串:'],
    ['import-tab-mnemonic', DEMO_KEY, '输入 12 位助记词（以空格分隔）:'],
  ]) {
    const app = await launch();
    try {
      const u = ui(app);
      await u.waitView('welcome');
      await u.click('import-button');
      await u.waitView('import');
      await u.click('import-confirm');
      assert.equal(await u.alert(), '请输入助记词或私钥！');
      await u.type('import-text', '   ');
      await u.click('import-confirm');
      assert.equal(await u.alert(), '请输入助记词或私钥！');

      await u.click(tab);
      assert.equal(await fresh(() => app.driver.findElement(By.css('label[for="import-text"]')).getText()), label);
      await u.type('import-text', text);
      await u.click('import-confirm');
      assert.equal(await u.alert(), '请设置解密密码！');
      if (tab === 'import-tab-private-key') await app.screenshot('onboarding-import');

      // Back keeps what was typed.
      await u.click('import-back');
      await u.waitView('welcome');
      await u.click('import-button');
      await u.waitView('import');
      assert.equal(await u.attr('import-text', 'value'), text);

      await u.type('import-password', 'p');
      await u.click('import-confirm');
      assert.equal(await u.alert(), '钱包导入成功！');
      await u.waitMain();
      assert.equal(await u.text('header-address'), short(DEMO_ADDRESS));
      assert.equal((await app.invoke('unlock_wallet', { password: 'p' })).ok, text.trim());
      await app.driver.wait(u.hostHasKey, 5000, 'the host got the session key');
    } finally {
      await app.stop();
    }
  }
});

test('a 24-word phrase is stored, fails derivation, and unlock shows the host error for a wrong password', async () => {
  const phrase24 = `${DEMO_PHRASE} ${DEMO_PHRASE}`;
  const first = await launch();
  const home = first.home;
  try {
    const u = ui(first);
    await u.waitView('welcome');
    await u.click('import-button');
    await u.type('import-text', phrase24);
    await u.type('import-password', 'secret-pw');
    await u.click('import-confirm');
    assert.equal(await u.alert(), '钱包导入成功！');
    await u.waitMain();
    assert.equal(await u.text('header-address'), 'Not derived');
    assert.deepEqual(await u.entry(), { text: '私钥派生失败: invalid private key', level: 'error' });
    await u.click('language-button');
    assert.deepEqual(await u.entry(), { text: 'Private key derivation failed: invalid private key', level: 'error' });
    assert.equal(await u.text('header-address'), 'Not derived');
    assert.equal(await u.hostHasKey(), false);
    await first.screenshot('main-layout-not-derived');
  } finally {
    await first.stop({ keepHome: true });
  }

  const second = await launch({ home });
  try {
    const u = ui(second);
    await u.waitView('unlock');
    await second.screenshot('onboarding-unlock');
    // An empty password does nothing.
    await (await u.el('unlock-password')).sendKeys(Key.ENTER);
    await u.click('unlock-button');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await u.view(), 'unlock');

    const hostError = (await second.invoke('unlock_wallet', { password: 'wrong' })).err;
    assert.ok(hostError, 'the host refuses a wrong password');
    await u.type('unlock-password', 'wrong');
    await u.click('unlock-button');
    assert.equal(await u.alert(), '密码错误或无法解密: ' + hostError);
    assert.equal(await u.view(), 'unlock');
    assert.equal(await u.attr('unlock-password', 'value'), 'wrong');

    // Enter in the unlock field submits.
    await u.type('unlock-password', 'secret-pw' + Key.ENTER);
    await u.waitMain();
    assert.equal(await u.text('header-address'), 'Not derived');
    assert.deepEqual(await u.entry(), { text: '私钥派生失败: invalid private key', level: 'error' });
  } finally {
    await second.stop();
  }
});

test('the onboarding card has the header\'s language switch: every view and message box in English, kept in the main layout', async () => {
  const first = await launch();
  const home = first.home;
  try {
    const u = ui(first);
    await u.waitView('welcome');
    assert.equal(await u.text('language-button'), 'EN');
    await u.click('language-button');
    assert.equal(await u.text('language-button'), '中文');
    assert.equal(await u.text('create-button'), 'Create Wallet');
    assert.equal(await u.text('import-button'), 'Import Wallet');
    await first.screenshot('onboarding-welcome-en');

    await u.click('import-button');
    await u.waitView('import');
    assert.equal(await fresh(() => first.driver.findElement(By.css('label[for="import-text"]')).getText()), 'Enter 12-word mnemonic phrase:');
    await u.click('import-confirm');
    assert.equal(await u.alert(), 'Please input mnemonic or private key!');
    await u.type('import-text', DEMO_KEY);
    await u.click('import-confirm');
    assert.equal(await u.alert(), 'Please set a decryption password!');
    await first.screenshot('onboarding-import-en');
    // Back to Chinese and again to English on the same card: the caption follows.
    await u.click('language-button');
    assert.equal(await u.text('import-confirm'), '确认导入钱包');
    await u.click('language-button');
    await u.click('import-back');

    await u.click('create-button');
    await u.waitView('create');
    await u.click('create-confirm');
    assert.equal(await u.alert(), 'Please enter a password to protect keys');
    await first.screenshot('onboarding-create-en');
    // A vault for the second start, stored through the page's own bridge.
    assert.equal((await first.invoke('create_wallet', { mnemonic: DEMO_PHRASE, password: 'pw' })).err, undefined);
  } finally {
    await first.stop({ keepHome: true });
  }

  const second = await launch({ home });
  try {
    const u = ui(second);
    await u.waitView('unlock');
    assert.equal(await u.text('unlock-button'), '安全解锁钱包'); // every start is in Chinese
    await u.click('language-button');
    assert.equal(await u.text('unlock-button'), 'Unlock Enclave');
    await second.screenshot('onboarding-unlock-en');
    const hostError = (await second.invoke('unlock_wallet', { password: 'wrong' })).err;
    await u.type('unlock-password', 'wrong');
    await u.click('unlock-button');
    assert.equal(await u.alert(), 'Password incorrect or decrypt failed: ' + hostError);

    await u.type('unlock-password', 'pw' + Key.ENTER);
    await u.waitMain();
    assert.equal(await u.text('header-address'), short(DEMO_ADDRESS));
    assert.equal(await u.text('language-button'), '中文');
    assert.equal(await u.text('tab-bridge'), 'BSC Bridge');
  } finally {
    await second.stop();
  }
});
