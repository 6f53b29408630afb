// The dashboard, staking and governance in the real window on the devnet: transfers with their
// history, the data refresh under endpoint faults, stake/claim/unstake and votes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { Wallet, formatEther, parseEther } from '../../ui/node_modules/ethers/lib.esm/index.js';
import { launch } from './lib/app.js';
import { acceptAlert, fresh, tableFits } from './lib/wallet.js';
import { DEMO_PHRASE, fundedAccount, governance, node, setMode, staking, token } from './lib/devnet.js';

const SYNCED_EN = 'Account balances and state synchronized successfully';
const SYNCED_ZH = '余额与链上状态同步完成';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


function ui(app) {
  const d = app.driver;
  const el = (id) => d.wait(until.elementLocated(By.id(id)), 15000);
  const self = {
    el,
    text: (id) => fresh(async () => (await el(id)).getText()),
    value: (id) => fresh(async () => (await el(id)).getAttribute('value')),
    click: async (id) => (await el(id)).click(),
    // Clears with the keyboard as a user would: the driver's clear() sets the value from script,
    // which React's controlled inputs do not see as a change.
    type: async (id, text) => {
      const e = await el(id);
      await e.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await e.sendKeys(text);
    },
    select: async (id, value) => (await d.findElement(By.css(`#${id} option[value="${value}"]`))).click(),
    alert: () => acceptAlert(d),
    entry: async () => ({
      text: await self.text('telemetry-text'),
      level: await fresh(async () => (await el('telemetry-level')).getAttribute('data-level')),
    }),
    waitEntry: async (expected, ms = 30000) => {
      let last;
      await d.wait(async () => {
        last = await self.entry();
        return typeof expected === 'string' ? last.text === expected : expected.test(last.text);
      }, ms).catch(() => assert.fail(`entry ${expected} never showed; last: ${JSON.stringify(last)}`));
      return last;
    },
    // Every text the telemetry panel showed since the last call, in order.
    recordEntries: () =>
      d.executeScript(function () {
        window.__entries = [];
        const panel = document.getElementById('telemetry-text');
        window.__observer?.disconnect();
        window.__observer = new MutationObserver(() => window.__entries.push(panel.textContent));
        window.__observer.observe(panel, { childList: true, characterData: true, subtree: true });
      }),
    entries: () => d.executeScript('return window.__entries.slice()'),
    // Waits until the panel has shown the text since recordEntries(); a data refresh may already
    // have replaced it.
    waitShown: async (text, ms = 30000) => {
      let seen = [];
      await d.wait(async () => (seen = await self.entries()).includes(text), ms)
        .catch(() => assert.fail(`entry ${text} never showed; seen: ${JSON.stringify(seen)}`));
    },
    importWallet: async (text) => {
      await d.wait(async () => (await d.findElements(By.css('[data-view="welcome"]'))).length === 1, 15000);
      await self.click('import-button');
      await self.type('import-text', text);
      await self.type('import-password', 'pw');
      await self.click('import-confirm');
      assert.equal(await self.alert(), '钱包导入成功！');
      await el('header-address');
    },
    // The cells of each row, joined with " | " (the driver gives a row's text without separators).
    rows: (css) =>
      fresh(async () =>
        Promise.all(
          (await d.findElements(By.css(css))).map(async (r) => (await Promise.all((await r.findElements(By.css('td'))).map((c) => c.getText()))).join(' | ')),
        ),
      ),
  };
  return self;
}

test('transfers: native and token confirm, are recorded as typed and listed first; a bad checksum fails; the refresh survives the primary going down', async () => {
  const account = await fundedAccount(100);
  const chain = node();
  const app = await launch();
  try {
    const u = ui(app);
    await u.importWallet(account.privateKey);
    await u.waitEntry(SYNCED_ZH);
    assert.equal(await u.text('balance-token'), '100');
    assert.equal(await u.text('balance-native'), '10');
    assert.equal(await u.text('history-empty'), '暂无本地交易记录');
    assert.equal(await u.value('transfer-token-type'), 'token');

    const recipient = Wallet.createRandom().address;
    const cases = [
      { type: 'native', amount: '2', recorded: '2 gTVX', to: recipient.toLowerCase(), info: '正在构造主网 gTVX (Gas) 转账交易...' },
      { type: 'token', amount: '0.5', recorded: '0.5 TVX(Token)', to: recipient, info: '正在构造 ERC-20 TVX 代币转账交易...' },
    ];
    for (const c of cases) {
      await u.select('transfer-token-type', c.type);
      await u.type('transfer-recipient', c.to);
      await u.type('transfer-amount', c.amount);
      await u.recordEntries();
      await u.click('transfer-send');
      await u.el('transfer-hash-box');
      const hash = await u.text('transfer-hash');
      assert.match(hash, /^0x[0-9a-f]{64}$/);
      assert.equal(await u.text('transfer-hash-box'), '交易已确认！区块 Hash: ' + hash);
      await u.waitEntry(SYNCED_ZH);
      const seen = (await u.entries()).filter((t, i, all) => t !== all[i - 1]);
      assert.deepEqual(seen.slice(0, 3), [c.info, '交易已广播，等待链上打包... Hash: ' + hash.slice(0, 15) + '...', '转账发送成功，区块确认完成！']);
      assert.equal(seen.at(-1), SYNCED_ZH);

      const [first] = (await app.invoke('get_cached_transactions')).ok;
      const now = Math.floor(Date.now() / 1000);
      assert.equal(first.tx_hash, hash);
      assert.deepEqual({ ...first, timestamp: 0 }, { tx_hash: hash, from_address: account.address, to_address: c.to, amount: c.recorded, timestamp: 0, status: 'Success' });
      assert.ok(Number.isInteger(first.timestamp) && now - first.timestamp < 60, 'timestamp in whole seconds, just now');
      const [top] = await u.rows('#history-table tbody tr');
      const cells = top.split(' | ');
      assert.deepEqual([cells[0], cells[1], cells[2], cells[3], cells[5]], [
        hash.slice(0, 10) + '...' + hash.slice(56),
        account.address.slice(0, 6) + '...' + account.address.slice(38),
        c.to.slice(0, 6) + '...' + c.to.slice(38),
        c.recorded,
        'Success',
      ]);
      assert.equal(new Date(cells[4]).getTime() / 1000, first.timestamp); // a local date and time to the second
      assert.equal(await u.value('transfer-recipient'), '');
      assert.equal(await u.value('transfer-amount'), '');
      assert.equal(await u.value('transfer-token-type'), c.type);
    }
    assert.equal(formatEther(await chain.getBalance(recipient)), '2.0');
    assert.equal(formatEther(await token(chain).balanceOf(recipient)), '0.5');
    assert.equal(await u.text('balance-token'), '99.5');
    assert.equal(await u.text('balance-native'), '8'); // 10 - 2 - a little gas, rounded to three fraction digits
    await app.screenshot('dashboard-zh');
    const scrollDown = () => app.driver.executeScript('document.querySelector("main").scrollTop = 1e6');
    const scrollUp = () => app.driver.executeScript('document.querySelector("main").scrollTop = 0');
    // All six columns fit the configured window (1024 x 740), in both languages.
    assert.equal(await tableFits(app.driver, 'history-table'), true, 'the history table scrolls sideways (zh)');
    await scrollDown();
    await app.screenshot('dashboard-history-zh');
    await scrollUp();

    // A recipient whose checksum has one letter flipped: the client refuses it, nothing recorded.
    await u.click('language-button');
    await app.screenshot('dashboard-en');
    assert.equal(await tableFits(app.driver, 'history-table'), true, 'the history table scrolls sideways (en)');
    await scrollDown();
    await app.screenshot('dashboard-history-en');
    await scrollUp();
    const bad = recipient.replace(/[a-f]/, (ch) => ch.toUpperCase());
    await u.type('transfer-recipient', bad);
    await u.type('transfer-amount', '1');
    await u.click('transfer-send');
    const failed = await u.waitEntry(/^Transaction failed: /);
    assert.equal(failed.level, 'error');
    assert.match(failed.text, /bad address checksum/);
    assert.equal((await app.invoke('get_cached_transactions')).ok.length, 2);
    assert.equal(await u.value('transfer-recipient'), bad);
    await assert.rejects(app.driver.findElement(By.id('transfer-hash-box')), /NoSuchElement/);

    // Text that is not a number counts as an empty amount: the button does nothing.
    await u.type('transfer-amount', 'abc');
    assert.equal(await u.value('transfer-amount'), '');
    await u.recordEntries();
    await u.click('transfer-send');
    await sleep(800);
    assert.deepEqual(await u.entries(), []);

    // The data refresh under endpoint faults (the gas coin balance moves on chain meanwhile).
    await chain.send('anvil_setBalance', [account.address, '0x' + parseEther('3').toString(16)]);
    try {
      await setMode('l1', 'down');
      await u.click('sync-button');
      await u.waitEntry(SYNCED_EN);
      assert.equal(await u.text('balance-native'), '3');

      await chain.send('anvil_setBalance', [account.address, '0x' + parseEther('4').toString(16)]);
      await setMode('gateway', 'down');
      await u.click('sync-button');
      const warning = await u.waitEntry(/^Balance & contract queries limited: /);
      assert.equal(warning.level, 'warning');
      assert.equal(await u.text('balance-native'), '3');
      assert.equal(await u.text('balance-token'), '99.5');
    } finally {
      await setMode('l1', 'pass');
      await setMode('gateway', 'pass');
    }
  } finally {
    chain.destroy();
    await app.stop();
  }
});

test('Sync before any address does nothing', async () => {
  const app = await launch();
  try {
    const u = ui(app);
    await u.importWallet(DEMO_PHRASE + ' ' + DEMO_PHRASE); // 24 words: no address is derived
    assert.equal(await u.text('header-address'), 'Not derived');
    const before = await u.entry();
    await u.recordEntries();
    await u.click('sync-button');
    await sleep(1500);
    assert.deepEqual(await u.entries(), []);
    assert.deepEqual(await u.entry(), before);
    assert.equal((await app.driver.findElements(By.css('#sync-button .spin-animation'))).length, 0);
  } finally {
    await app.stop();
  }
});

test('staking and governance as the demo account sees them, in both languages', async () => {
  const app = await launch();
  try {
    const u = ui(app);
    await u.importWallet(DEMO_PHRASE);
    await u.waitEntry(SYNCED_ZH);

    await u.recordEntries();
    await u.click('tab-staking');
    await u.el('positions-table');
    assert.deepEqual(await u.entries(), ['正在同步质押仓位数据...']); // the load posts nothing when it ends
    assert.equal(await u.text('positions-heading'), '活跃质押仓位 (5)');
    const rows = await u.rows('#positions-table tbody tr');
    assert.match(rows[2], /^#2 \| 0 TVX \| 180 天 \| 25% \| 0\.0000 TVX \| 收获利息\s*解仓退出$/); // pendingReward reverts
    assert.match(rows[3], /^#3 \| 1,234\.568 TVX \| \d+ 天 \| 12\.5% \| \d+\.\d{4} TVX \| /);
    await app.screenshot('staking-zh');

    await u.click('tab-governance');
    await u.el('proposals-heading');
    await app.driver.wait(async () => (await u.text('proposals-heading')) === '社区活跃提案 (6)', 15000);
    await app.screenshot('governance-zh');
    await u.click('language-button');
    assert.equal(await u.text('proposals-heading'), 'Active Community Proposals (6)');
    const cards = await app.driver.findElements(By.css('.proposal-card'));
    const seen = [];
    for (const card of cards) {
      const part = async (role) => {
        const found = await card.findElements(By.css(`[data-role="${role}"]`));
        return found.length ? found[0].getText() : null;
      };
      seen.push([
        await card.getAttribute('data-id'),
        await part('status'),
        (await part('quadratic')) !== null,
        (await card.findElements(By.css('[data-action^="vote-"]'))).length,
      ]);
      assert.match(await part('title'), new RegExp(`^Proposal #${await card.getAttribute('data-id')}: `));
      assert.match(await part('for'), /^For: [\d,]+(\.\d{1,3})? TVX$/);
    }
    assert.deepEqual(seen, [
      ['1', 'Active', true, 2],
      ['2', 'Passed', false, 0],
      ['3', 'Ended', true, 0],
      ['5', 'Executed', false, 0],
      ['6', 'Ended', true, 0],
      ['107', 'Active', false, 2],
    ]);
    await app.screenshot('governance-en');
    await u.click('tab-staking');
    await u.el('positions-table');
    await app.screenshot('staking-en');
  } finally {
    await app.stop();
  }
});

test('stake through the allowance top-up, claim and unstake; the table changes only when the tab is entered again; votes go on chain', async () => {
  const account = await fundedAccount(500);
  const chain = node();
  const nonce = () => chain.getTransactionCount(account.address, 'latest');
  const app = await launch();
  try {
    const u = ui(app);
    await u.importWallet(account.privateKey);
    await u.waitEntry(SYNCED_ZH);
    await u.click('language-button');
    await u.click('tab-staking');
    await u.el('positions-empty');
    assert.equal(await u.text('positions-heading'), 'Active Staking Positions (0)');
    assert.equal(await u.value('stake-lock'), '30');

    // Allowance below the amount: one approve, then stake. Platinum sends 365.
    await u.type('stake-amount', '20');
    await u.select('stake-lock', '365');
    let start = await nonce();
    await u.recordEntries();
    await u.click('stake-button');
    await u.waitShown('New staking position created successfully!');
    await u.waitShown(SYNCED_EN); // the refresh that the flow started
    assert.deepEqual((await u.entries()).filter((t, i, all) => t !== all[i - 1]).slice(0, 2), ['Dispatching stake locking transaction...', 'New staking position created successfully!']);
    assert.equal((await nonce()) - start, 2);
    assert.equal(await u.value('stake-amount'), '');
    assert.equal(await u.value('stake-lock'), '365');
    let stakes = await staking(chain).getStakes(account.address);
    assert.deepEqual(stakes.map((s) => [formatEther(s.amount), Number(s.lockDays)]), [['20.0', 365]]);
    assert.equal(await u.text('positions-heading'), 'Active Staking Positions (0)'); // not re-read

    // Allowance already enough: stake only.
    await (await token(new Wallet(account.privateKey, chain)).approve((await staking(chain).getAddress()), parseEther('100'))).wait(1);
    await u.type('stake-amount', '5');
    await u.select('stake-lock', '90');
    start = await nonce();
    await u.recordEntries();
    await u.click('stake-button');
    await u.waitShown('New staking position created successfully!');
    await u.waitShown(SYNCED_EN); // the refresh that the flow started
    assert.deepEqual((await u.entries()).filter((t, i, all) => t !== all[i - 1]).slice(0, 2), ['Dispatching stake locking transaction...', 'New staking position created successfully!']);
    assert.equal((await nonce()) - start, 1);

    // Entering the tab again reads the two positions.
    await u.click('tab-dashboard');
    await u.click('tab-staking');
    await u.el('positions-table');
    assert.equal(await u.text('positions-heading'), 'Active Staking Positions (2)');
    let rows = await u.rows('#positions-table tbody tr');
    assert.match(rows[0], /^#0 \| 20 TVX \| 365 Days \| 40% \| \d+\.\d{4} TVX \| Claim\s*Unstake$/);
    assert.match(rows[1], /^#1 \| 5 TVX \| 90 Days \| 15% \| /);

    const rowButton = (index, action) => app.driver.findElement(By.css(`#positions-table tr[data-index="${index}"] [data-action="${action}"]`));
    await u.recordEntries();
    await (await rowButton(0, 'claim')).click();
    await u.waitShown('Interest harvested successfully!');
    await u.waitShown(SYNCED_EN); // the refresh that the flow started
    assert.deepEqual((await u.entries()).filter((t, i, all) => t !== all[i - 1]).slice(0, 2), ['Harvesting pending interest...', 'Interest harvested successfully!']);
    await u.recordEntries();
    await (await rowButton(0, 'unstake')).click();
    await u.waitShown('Unstaked and exited successfully!');
    await u.waitShown(SYNCED_EN); // the refresh that the flow started
    assert.deepEqual((await u.entries()).filter((t, i, all) => t !== all[i - 1]).slice(0, 2), ['Unstaking principal and accrued earnings...', 'Unstaked and exited successfully!']);
    stakes = await staking(chain).getStakes(account.address);
    assert.equal(stakes[0].amount, 0n);
    assert.deepEqual(await u.rows('#positions-table tbody tr'), rows); // still the last read
    // The closed position refuses a claim: the failed entry carries the library's message.
    await (await rowButton(0, 'claim')).click();
    const failed = await u.waitEntry(/^Harvest failed: /);
    assert.match(failed.text, /stake closed/);
    await u.click('tab-governance');
    await u.click('tab-staking');
    await app.driver.wait(async () => /^#0 \| 0 TVX \| /.test((await u.rows('#positions-table tbody tr'))[0] ?? ''), 15000);

    // Votes: for on proposal 1, against on the card whose tuple id is 107.
    await u.click('tab-governance');
    await app.driver.wait(async () => (await u.text('proposals-heading')) === 'Active Community Proposals (6)', 15000);
    const before = await governance(chain).proposals(7);
    for (const [id, action, entry] of [
      ['1', 'vote-for', 'Voted FOR proposal #1 successfully!'],
      ['107', 'vote-against', 'Voted AGAINST proposal #107 successfully!'],
    ]) {
      await u.recordEntries();
      await (await app.driver.findElement(By.css(`.proposal-card[data-id="${id}"] [data-action="${action}"]`))).click();
      await u.waitEntry(SYNCED_EN);
      const seen = (await u.entries()).filter((t, i, all) => t !== all[i - 1]);
      assert.deepEqual(seen.slice(0, 2), [action === 'vote-for' ? 'Voting FOR proposal #1...' : 'Voting AGAINST proposal #107...', entry]);
      assert.equal(await governance(chain).hasVoted(BigInt(id), account.address), true);
    }
    const after = await governance(chain).proposals(7);
    assert.ok(after.againstVotes > before.againstVotes, 'the against vote counts on chain');
    // A second vote is the contract's to refuse.
    await (await app.driver.findElement(By.css('.proposal-card[data-id="1"] [data-action="vote-for"]'))).click();
    assert.match((await u.waitEntry(/^Voting failed: /)).text, /already voted/);
  } finally {
    chain.destroy();
    await app.stop();
  }
});
