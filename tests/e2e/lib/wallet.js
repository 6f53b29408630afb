// Helpers for the feature screens' end-to-end tests: element access, importing a wallet in the
// real UI, the event log as the page shows it, fresh devnet accounts and the services' admin.
import { By, Key, until } from 'selenium-webdriver';
import { Contract, JsonRpcProvider, Wallet, parseEther } from '../../../ui/node_modules/ethers/lib.esm/index.js';
import * as devnet from '../../../devnet/lib/constants.mjs';

export { devnet };

// A re-render can replace an element between finding and reading it: read it afresh then.
export async function fresh(read) {
  for (let i = 0; ; i++) {
    try {
      return await read();
    } catch (e) {
      if (e.name !== 'StaleElementReferenceError' || i === 4) throw e;
    }
  }
}

/** Waits for the page's message box, accepts it and answers its text. */
export async function acceptAlert(driver) {
  await driver.wait(until.alertIsPresent(), 15000);
  const box = await driver.switchTo().alert();
  const text = await box.getText();
  await box.accept();
  return text;
}

export function ui(app) {
  const d = app.driver;
  const el = (id) => d.wait(until.elementLocated(By.id(id)), 15000);
  const self = {
    d,
    el,
    exists: async (id) => (await d.findElements(By.id(id))).length > 0,
    text: (id) => fresh(async () => (await el(id)).getText()),
    value: (id) => fresh(async () => (await el(id)).getAttribute('value')),
    attr: (id, name) => fresh(async () => (await el(id)).getAttribute(name)),
    click: async (id) => (await el(id)).click(),
    type: async (id, text) => {
      const e = await el(id);
      await e.clear();
      // clear() alone does not reach React's change handler: type a character and take it back.
      await e.sendKeys(text === '' ? 'x' + Key.BACK_SPACE : text);
    },
    alert: () => acceptAlert(d),
    noAlert: async (ms = 800) => {
      try {
        await d.wait(until.alertIsPresent(), ms);
      } catch {
        return true;
      }
      await (await d.switchTo().alert()).accept();
      return false;
    },
    tab: async (id) => {
      await self.click('tab-' + id);
      await d.wait(async () => (await self.attr('content', 'data-active-tab')) === id, 5000);
    },
    language: async (lang) => {
      const label = await self.text('language-button');
      if ((lang === 'en') === (label === 'EN')) await self.click('language-button');
    },
    entry: async () => ({ text: await self.text('telemetry-text'), level: await self.attr('telemetry-level', 'data-level') }),
    waitEntry: async (pred, what, ms = 30000) => {
      let last;
      await d.wait(async () => pred((last = await self.entry())), ms, `entry ${what}`).catch((e) => {
        throw new Error(`${e.message}; last entry ${JSON.stringify(last)}`);
      });
      return last;
    },
    /** Keeps every entry the event log shows from now on ({level, text}), so short-lived ones are not missed. */
    recordEntries: () =>
      d.executeScript(() => {
        const panel = document.getElementById('telemetry');
        const read = () => ({
          level: document.getElementById('telemetry-level').getAttribute('data-level'),
          text: document.getElementById('telemetry-text').textContent,
        });
        window.__observer?.disconnect();
        // Only what is posted after this call: the entry standing now is not recorded.
        let last = read();
        window.__entries = [];
        window.__observer = new MutationObserver(() => {
          const e = read();
          if (last.level !== e.level || last.text !== e.text) window.__entries.push(e);
          last = e;
        });
        window.__observer.observe(panel, { childList: true, characterData: true, subtree: true, attributes: true });
      }),
    /** Waits until a recorded entry satisfies pred and gives it. */
    waitRecorded: async (pred, what, ms = 30000) => {
      let seen = [];
      await d.wait(async () => (seen = await d.executeScript(() => window.__entries)).some(pred), ms, `entry ${what}`).catch((e) => {
        throw new Error(`${e.message}; seen ${JSON.stringify(seen)}`);
      });
      return seen.find(pred);
    },
    entries: () => d.executeScript(() => window.__entries),
  };
  return self;
}

/** Imports a phrase or a key through the welcome screen and waits for the main layout. */
export async function importWallet(app, secret) {
  const u = ui(app);
  await u.click('import-button');
  await u.type('import-text', secret);
  await u.type('import-password', 'p');
  await u.click('import-confirm');
  await u.alert();
  await u.el('header-address');
  return u;
}

/** A new account with gas on both chains and, when asked, TVX from the demo account. */
export async function freshAccount(tvx = 0n) {
  const l1 = new JsonRpcProvider(devnet.URLS.l1Node, undefined, { staticNetwork: true, cacheTimeout: -1 });
  const bsc = new JsonRpcProvider(devnet.URLS.bscNode, undefined, { staticNetwork: true, cacheTimeout: -1 });
  try {
    const account = Wallet.createRandom();
    const gas = '0x' + parseEther('10').toString(16);
    await l1.send('anvil_setBalance', [account.address, gas]);
    await bsc.send('anvil_setBalance', [account.address, gas]);
    if (tvx > 0n) {
      const demo = new Wallet(devnet.DEMO_PRIVATE_KEY, l1);
      const token = new Contract(devnet.CONTRACTS.TVX_TOKEN, ['function transfer(address,uint256) returns (bool)'], demo);
      await (await token.transfer(account.address, tvx)).wait(1);
    }
    return new Wallet(account.privateKey);
  } finally {
    l1.destroy();
    bsc.destroy();
  }
}

/** A client straight to a node (not through the fault proxy, so it is never counted there). */
export const nodeClient = (chain) =>
  new JsonRpcProvider(chain === 'bsc' ? devnet.URLS.bscNode : devnet.URLS.l1Node, undefined, { staticNetwork: true, cacheTimeout: -1 });

export async function proxyStatus() {
  return (await fetch(devnet.URLS.proxyAdmin + '/status')).json();
}

/** Scripts one answer of the faucet or the claims service. Rules fire `times` times and then lapse. */
export async function script(service, rule) {
  const r = await fetch(devnet.URLS[service] + '/__script', { method: 'POST', body: JSON.stringify({ times: 1, ...rule }) });
  if (!r.ok) throw new Error(`script ${service}: ${r.status} ${await r.text()}`);
}

/** The requests a service served for one address. */
export async function requestsOf(service, address) {
  const all = await (await fetch(devnet.URLS[service] + '/__requests')).json();
  return all.filter((q) => (q.body?.address ?? q.query?.address) === address);
}

/**
 * The header as laid out in the window: how many lines the title takes, whether the title and
 * the pills beside it share one row, and whether every header button shows whole inside the window.
 */
export function headerLayout(driver) {
  return driver.executeScript(() => {
    const title = document.getElementById('header-title');
    const lines = document.createRange();
    lines.selectNodeContents(title);
    const middles = ['header-title', 'version-pill', 'update-pill']
      .map((id) => document.getElementById(id))
      .filter((e) => e !== null)
      .map((e) => e.getBoundingClientRect())
      .map((r) => r.top + r.height / 2);
    return {
      titleLines: lines.getClientRects().length,
      pills: middles.length - 1,
      oneRow: Math.max(...middles) - Math.min(...middles) <= 3,
      buttonsWhole: [...document.querySelectorAll('header button')].every(
        (b) => b.scrollWidth <= b.clientWidth && b.getBoundingClientRect().right <= window.innerWidth,
      ),
    };
  });
}

/** Whether a table shows all its columns in its card, with nothing to scroll sideways. */
export function tableFits(driver, id) {
  return driver.executeScript((tableId) => {
    const box = document.getElementById(tableId).parentElement;
    return box.scrollWidth <= box.clientWidth;
  }, id);
}
