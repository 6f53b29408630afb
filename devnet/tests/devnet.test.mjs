// Starts the devnet, exercises every contract call and HTTP exchange the wallet
// makes against it, and stops it again with nothing left running.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:http';
import { createConnection } from 'node:net';
import { join } from 'node:path';
import { Wallet, getAddress, parseEther, HDNodeWallet, Contract } from 'ethers';
import {
  config, contractAt, eventually, freshAccount, groupAlive, http, mined, proxyAdmin, recordedGroups,
  reverts, rpc, runScript, tvx,
} from './helpers.mjs';
import * as ABI from './wallet-abi.mjs';
import {
  ADDRESSES, BSC_CHAIN_ID, CHAIN_ID, CLAIMS, DEMO_ADDRESS, DEMO_EMAIL, DEMO_PHRASE, DEMO_PRIVATE_KEY,
  KEYS, PORTS, URLS, profileKeys,
} from '../lib/constants.mjs';
import { artifact } from '../lib/chain.mjs';
import { DEVNET_DIR } from '../lib/paths.mjs';

const cfg = config();
const C = cfg.contracts;
let started;
let l1;
let bsc;
let demo;

before(async () => {
  started = runScript('start');
  if (started.status !== 0) throw new Error(`devnet/start failed:\n${started.out}`);
  l1 = rpc(cfg.chain.rpcEndpoints[0], cfg.chain.chainId);
  bsc = rpc(cfg.chain.bscRpc, cfg.chain.bscChainId);
  demo = new Wallet(DEMO_PRIVATE_KEY, l1);
});

after(() => {
  l1?.destroy();
  bsc?.destroy();
  // Only a devnet this run started is stopped here (when a check failed before the
  // stop check); one that was already running belongs to someone else.
  if (started?.status === 0 && recordedGroups().length) runScript('stop');
});

describe('start-up and configuration', () => {
  // Its start-up time is reported, not asserted: a time limit would fail on a busy machine
  // and say nothing about the network itself.
  it('starts and reports when it is ready', (t) => {
    t.diagnostic(`devnet start-up: ${started.ms} ms`);
    assert.match(started.out, /devnet ready in \d+ ms/);
  });

  it('config/devnet.json holds the deployed values, addresses in EIP-55 form', () => {
    assert.deepEqual({ chain: cfg.chain, contracts: cfg.contracts, services: cfg.services }, profileKeys());
    assert.equal(Object.keys(C).length, 8);
    for (const [key, address] of Object.entries(C)) assert.equal(getAddress(address), address, key);
    assert.equal(new Set(Object.values(C)).size, 8, 'no two contracts share an address');
    assert.match(cfg.chain.rpcEndpoints[0], /^http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.match(cfg.chain.rpcEndpoints[1], /^http:\/\/127\.0\.0\.1:\d+\/rpc$/);
  });

  it('each endpoint answers with its chain id; L1 has a base fee, the BSC stand-in none', async () => {
    const endpoints = [[cfg.chain.rpcEndpoints[0], CHAIN_ID], [cfg.chain.rpcEndpoints[1], CHAIN_ID], [cfg.chain.bscRpc, BSC_CHAIN_ID]];
    for (const [url, id] of endpoints) {
      const { json } = await http(url, { method: 'POST', body: { jsonrpc: '2.0', id: 1, method: 'eth_chainId', params: [] } });
      assert.equal(Number(json.result), id, url);
    }
    assert.ok((await l1.getBlock('latest')).baseFeePerGas > 0n);
    assert.equal((await bsc.getBlock('latest')).baseFeePerGas, null);
  });

  it('each contract has code on its own chain only', async () => {
    const onBsc = new Set(['BSC_MIRROR_BRIDGE', 'TVX_MIRROR_TOKEN']);
    for (const [key, address] of Object.entries(C)) {
      const [home, other] = onBsc.has(key) ? [bsc, l1] : [l1, bsc];
      assert.notEqual(await home.getCode(address), '0x', `${key} missing`);
      assert.equal(await other.getCode(address), '0x', `${key} also on the other chain`);
    }
  });

  it('the documented demo phrase derives the demo account', () => {
    const w = HDNodeWallet.fromPhrase(DEMO_PHRASE, '', "m/44'/60'/0'/0/0");
    assert.equal(w.address, DEMO_ADDRESS);
    assert.equal(w.privateKey, DEMO_PRIVATE_KEY);
  });
});

describe('tokens (TVX on L1, mTVX on BSC)', () => {
  it('demo account balances are the seeded ones', async () => {
    // 250,000 TVX, minus a 20,000 stake and a 1,500 lock, plus 8,000 back from the closed stake.
    assert.equal(await contractAt(C.TVX_TOKEN, ABI.TOKEN, l1).balanceOf(DEMO_ADDRESS), tvx(236_500));
    assert.equal(await contractAt(C.TVX_MIRROR_TOKEN, ABI.TOKEN, bsc).balanceOf(DEMO_ADDRESS), tvx(1500));
    assert.ok((await l1.getBalance(DEMO_ADDRESS)) > parseEther('999'));
    assert.ok((await bsc.getBalance(DEMO_ADDRESS)) > parseEther('4'));
  });

  for (const [name, chain] of [['TVX_TOKEN', 'l1'], ['TVX_MIRROR_TOKEN', 'bsc']]) {
    it(`${name}: approve sets allowance, transfer moves exactly the amount`, async () => {
      const provider = chain === 'l1' ? l1 : bsc;
      const sender = new Wallet(DEMO_PRIVATE_KEY, provider);
      const token = contractAt(C[name], ABI.TOKEN, sender);
      const to = Wallet.createRandom().address;
      await mined(token.approve(to, tvx('12.5')));
      assert.equal(await token.allowance(DEMO_ADDRESS, to), tvx('12.5'));
      const before = await token.balanceOf(DEMO_ADDRESS);
      await mined(token.transfer(to, tvx('0.75')));
      assert.equal(await token.balanceOf(to), tvx('0.75'));
      assert.equal(await token.balanceOf(DEMO_ADDRESS), before - tvx('0.75'));
      await reverts(token.transfer(to, before + 1n), 'transfer amount exceeds balance');
    });
  }
});

describe('staking', () => {
  it('getStakes gives the seeded positions with apr in hundredths of a percent', async () => {
    const stakes = await contractAt(C.TVX_STAKING, ABI.STAKING, l1).getStakes(DEMO_ADDRESS);
    assert.deepEqual(
      stakes.map((s) => [s.amount, s.lockDays, s.apr]),
      [[tvx(12_000), 30n, 800n], [tvx(50_000), 90n, 1500n], [0n, 180n, 2500n], [tvx('1234.5678'), 365n, 1250n], [tvx(20_000), 365n, 4000n]],
    );
    for (const s of stakes) assert.ok(s.startTime > 0n && s.lastClaim >= s.startTime);
  });

  it('pendingReward is simple interest for open positions and reverts for a closed one', async () => {
    const staking = contractAt(C.TVX_STAKING, ABI.STAKING, l1);
    const stakes = await staking.getStakes(DEMO_ADDRESS);
    const now = BigInt((await l1.getBlock('latest')).timestamp);
    for (const i of [0, 1, 3]) {
      const s = stakes[i];
      const at = (t) => (s.amount * s.apr * (t - s.lastClaim)) / (10000n * 365n * 86400n);
      const got = await staking.pendingReward(DEMO_ADDRESS, i);
      assert.ok(got >= at(now) && got <= at(now + 5n), `index ${i}: ${got}`);
    }
    await reverts(staking.pendingReward(DEMO_ADDRESS, 2), 'stake closed');
    await reverts(staking.pendingReward(DEMO_ADDRESS, 5), 'no such stake');
  });

  it('stake pulls TVX through the allowance; every tier gets its rate; others revert', async () => {
    const user = await freshAccount(l1, null, { tvxAmount: 1000 });
    const token = contractAt(C.TVX_TOKEN, ABI.TOKEN, user.l1);
    const staking = contractAt(C.TVX_STAKING, ABI.STAKING, user.l1);
    await reverts(staking.stake(tvx(100), 30), 'insufficient allowance');
    await mined(token.approve(C.TVX_STAKING, tvx(400)));
    for (const days of [30, 90, 180, 365]) await mined(staking.stake(tvx(100), days));
    await reverts(staking.stake(tvx(1), 60), 'unknown lock tier');
    assert.equal(await token.balanceOf(user.address), tvx(600));
    assert.equal(await token.allowance(user.address, C.TVX_STAKING), 0n);
    const stakes = await staking.getStakes(user.address);
    assert.deepEqual(stakes.map((s) => [s.lockDays, s.apr]), [[30n, 800n], [90n, 1500n], [180n, 2500n], [365n, 4000n]]);
  });

  it('claimReward pays the pending reward; upgradeTier moves up only; unstake before the lock ends returns the principal', async () => {
    const staking = contractAt(C.TVX_STAKING, ABI.STAKING, demo);
    const token = contractAt(C.TVX_TOKEN, ABI.TOKEN, l1);
    const pending = await staking.pendingReward(DEMO_ADDRESS, 0);
    const before = await token.balanceOf(DEMO_ADDRESS);
    await mined(staking.claimReward(0));
    const paid = (await token.balanceOf(DEMO_ADDRESS)) - before;
    assert.ok(paid >= pending && paid < pending + tvx('0.01'), `paid ${paid}, pending was ${pending}`);
    assert.ok((await staking.pendingReward(DEMO_ADDRESS, 0)) < tvx('0.01'));

    await mined(staking.upgradeTier(1, 180));
    const s1 = (await staking.getStakes(DEMO_ADDRESS))[1];
    assert.deepEqual([s1.lockDays, s1.apr], [180n, 2500n]);
    await reverts(staking.upgradeTier(1, 90), 'tier can only go up');
    await reverts(staking.upgradeTier(2, 365), 'stake closed');

    const beforeUnstake = await token.balanceOf(DEMO_ADDRESS);
    await mined(staking.unstake(4)); // Platinum, opened at seeding: still locked, reward forfeited
    assert.equal((await token.balanceOf(DEMO_ADDRESS)) - beforeUnstake, tvx(20_000));
    assert.equal((await staking.getStakes(DEMO_ADDRESS))[4].amount, 0n);
    await reverts(staking.pendingReward(DEMO_ADDRESS, 4), 'stake closed');
    await reverts(staking.unstake(4), 'stake closed');
  });
});

describe('governance', () => {
  const gov = () => contractAt(C.TVX_GOVERNANCE, ABI.GOVERNANCE, l1);
  // position -> [tuple id, status, quadraticVoting, executed, canceled], null = reverts
  const seeded = {
    1: [1n, 0, true, false, false],
    2: [2n, 1, false, false, false],
    3: [3n, 2, true, false, false],
    4: null,
    5: [5n, 3, false, true, false],
    6: [6n, 4, true, false, true],
    7: [107n, 0, false, false, false],
  };

  it('proposals(1..count) gives the 13-field tuples; a withdrawn position reverts', async () => {
    assert.equal(await gov().proposalCount(), 7n);
    for (const [position, want] of Object.entries(seeded)) {
      if (want === null) {
        await reverts(gov().proposals(position), 'proposal withdrawn');
        continue;
      }
      const p = await gov().proposals(position);
      assert.equal(p.length, 13);
      assert.deepEqual([p.id, Number(p.status), p.quadraticVoting, p.executed, p.canceled], want, `position ${position}`);
      assert.ok(p.title.length > 0 && p.description.length > 0);
      assert.equal(getAddress(p.proposer), p.proposer);
      assert.ok(p.endTime > p.startTime);
    }
    const statuses = Object.values(seeded).filter(Boolean).map((w) => w[1]);
    assert.deepEqual([...new Set(statuses)].sort(), [0, 1, 2, 3, 4]);
    assert.equal((await gov().proposals(1)).forVotes, tvx('1234567.891'));
    await reverts(gov().proposals(0), 'no such proposal');
    await reverts(gov().proposals(8), 'no such proposal');
  });

  it('vote weighs by TVX balance, by its square root when quadratic, and refuses what it must', async () => {
    const voter = await freshAccount(l1, null, { tvxAmount: 100 });
    const g = contractAt(C.TVX_GOVERNANCE, ABI.GOVERNANCE, voter.l1);
    const before1 = await g.proposals(1);
    const before7 = await g.proposals(7);
    await mined(g.vote(1, true)); // quadratic: sqrt(100) = 10
    await mined(g.vote(107, false)); // linear, voted by the tuple id of position 7
    assert.equal((await g.proposals(1)).forVotes - before1.forVotes, tvx(10));
    assert.equal((await g.proposals(7)).againstVotes - before7.againstVotes, tvx(100));
    await reverts(g.vote(1, false), 'already voted');
    await reverts(g.vote(2, true), 'proposal not active');
    await reverts(g.vote(4, true), 'unknown proposal');
    await reverts(g.vote(7, true), 'unknown proposal'); // 7 is a position, not an id
    const empty = await freshAccount(l1, null);
    await reverts(contractAt(C.TVX_GOVERNANCE, ABI.GOVERNANCE, empty.l1).vote(1, true), 'no voting power');
  });

  it('propose returns the next id and appends an active proposal', async () => {
    const g = contractAt(C.TVX_GOVERNANCE, ABI.GOVERNANCE, demo);
    const id = await g.propose.staticCall('测试提案', 'Created by the devnet check', true);
    assert.equal(id, 108n);
    await mined(g.propose('测试提案', 'Created by the devnet check', true));
    assert.equal(await g.proposalCount(), 8n);
    const p = await g.proposals(8);
    assert.deepEqual([p.id, p.proposer, p.title, Number(p.status), p.quadraticVoting], [108n, DEMO_ADDRESS, '测试提案', 0, true]);
  });
});

describe('music rights NFT', () => {
  const nft = () => contractAt(C.MUSIC_RIGHTS_NFT, ABI.MUSIC_RIGHTS, l1);
  const owners = [DEMO_ADDRESS, DEMO_ADDRESS, null, ADDRESSES.otherHolder, DEMO_ADDRESS, DEMO_ADDRESS, DEMO_ADDRESS];

  it('ownerOf for every minted id; the burned id reverts', async () => {
    assert.equal(await nft().totalMinted(), 7n);
    for (const [id, owner] of owners.entries()) {
      if (owner === null) await reverts(nft().ownerOf(id), 'nonexistent token');
      else assert.equal(await nft().ownerOf(id), owner, `token ${id}`);
    }
  });

  it('getRight gives the tuple with Chinese and English titles; a revoked right reverts', async () => {
    const rights = {};
    for (const id of [0, 1, 3, 4, 5]) rights[id] = await nft().getRight(id);
    assert.deepEqual(
      Object.values(rights).map((r) => [r.beatTitle, r.style, r.priceTVX, r.isExclusive]),
      [['夜色霓虹', 'Synthwave', tvx(120), true], ['Midnight Drive', 'Lo-fi', tvx('75.5'), false],
        ['Sunrise Protocol', 'House', tvx(50), false], ['长安十二时辰', 'Cinematic', tvx('1234.5678'), true],
        ['Neon Rain', 'Trap', 0n, false]],
    );
    const now = (await l1.getBlock('latest')).timestamp;
    for (const r of Object.values(rights)) {
      assert.equal(r.originalCreator, ADDRESSES.otherHolder);
      assert.ok(Number(r.mintedAt) > now - 3600 && Number(r.mintedAt) <= now);
    }
    await reverts(nft().getRight(6), 'right revoked');
    await reverts(nft().getRight(2), 'nonexistent token');
  });

  it('only the owner mints and burns', async () => {
    const full = artifact('MusicRightsNFT').abi;
    const asOwner = new Contract(C.MUSIC_RIGHTS_NFT, full, new Wallet(KEYS.deployer, l1));
    const asDemo = new Contract(C.MUSIC_RIGHTS_NFT, full, demo);
    await reverts(asDemo.mint(DEMO_ADDRESS, 'x', 'y', 1, DEMO_ADDRESS, false), 'caller is not the owner');
    await reverts(asDemo.burn(0), 'caller is not the owner');
    await mined(asOwner.mint(DEMO_ADDRESS, '新歌', 'Pop', tvx(1), DEMO_ADDRESS, false));
    assert.equal(await nft().totalMinted(), 8n);
    assert.equal(await nft().ownerOf(7), DEMO_ADDRESS);
    await mined(asOwner.burn(7));
    await reverts(nft().ownerOf(7), 'nonexistent token');
    assert.equal(await nft().totalMinted(), 8n, 'a burned id stays counted');
  });
});

describe('bridge and relay', () => {
  it('lockAndBridge pulls TVX on L1 and the relay mints mTVX (with BSC gas) on BSC', async () => {
    const user = await freshAccount(l1, null, { tvxAmount: 100 });
    const token = contractAt(C.TVX_TOKEN, ABI.TOKEN, user.l1);
    const bridge = contractAt(C.BSC_BRIDGE, ABI.L1_BRIDGE, user.l1);
    await reverts(bridge.lockAndBridge(tvx(50)), 'insufficient allowance');
    await mined(token.approve(C.BSC_BRIDGE, tvx(50)));
    await mined(bridge.lockAndBridge(tvx(50)));
    assert.equal(await token.balanceOf(user.address), tvx(50));
    const mirror = contractAt(C.TVX_MIRROR_TOKEN, ABI.TOKEN, bsc);
    await eventually('mTVX minted', async () => (await mirror.balanceOf(user.address)) === tvx(50));
    assert.ok((await bsc.getBalance(user.address)) > 0n, 'a new address gets gas for the way back');
  });

  it('burnAndBridge pulls and burns mTVX on BSC and the relay releases TVX on L1', async () => {
    const demoBsc = new Wallet(DEMO_PRIVATE_KEY, bsc);
    const mirror = contractAt(C.TVX_MIRROR_TOKEN, ABI.TOKEN, demoBsc);
    const bridge = contractAt(C.BSC_MIRROR_BRIDGE, ABI.MIRROR_BRIDGE, demoBsc);
    const supply = () => new Contract(C.TVX_MIRROR_TOKEN, ['function totalSupply() view returns (uint256)'], bsc).totalSupply();
    const tvxToken = contractAt(C.TVX_TOKEN, ABI.TOKEN, l1);
    const [mBefore, sBefore, tBefore] = [await mirror.balanceOf(DEMO_ADDRESS), await supply(), await tvxToken.balanceOf(DEMO_ADDRESS)];
    await reverts(bridge.burnAndBridge(tvx(20)), 'insufficient allowance');
    await mined(mirror.approve(C.BSC_MIRROR_BRIDGE, tvx(20)));
    await mined(bridge.burnAndBridge(tvx(20)));
    assert.equal(mBefore - (await mirror.balanceOf(DEMO_ADDRESS)), tvx(20));
    assert.equal(sBefore - (await supply()), tvx(20), 'burned, not kept');
    await eventually('TVX released', async () => (await tvxToken.balanceOf(DEMO_ADDRESS)) === tBefore + tvx(20));
  });
});

describe('faucet service', () => {
  const F = cfg.services.faucet;
  const status = (address) => http(`${F}/api/claim-status?address=${address}`);
  const claim = (address) => http(`${F}/api/claim`, { method: 'POST', body: { address } });

  it('pays 10 gas coins on L1 once per address', async () => {
    const address = Wallet.createRandom().address;
    assert.deepEqual((await status(address)).json.claimed, false);
    const first = await claim(address);
    assert.equal(first.status, 200);
    const tx = await l1.getTransaction(first.json.txHash);
    assert.deepEqual([tx.to, tx.value], [address, parseEther('10')]);
    assert.equal(await l1.getBalance(address), parseEther('10'));
    assert.equal((await status(address)).json.claimed, true);
    const second = await claim(address.toLowerCase());
    assert.equal(second.status, 429);
    assert.match(second.json.error, /already claimed/);
    assert.equal(await l1.getBalance(address), parseEther('10'));
  });

  it('knows the demo account as claimed and refuses a malformed address', async () => {
    assert.equal((await status(DEMO_ADDRESS)).json.claimed, true);
    const bad = await claim('0x1234');
    assert.deepEqual([bad.status, typeof bad.json.error], [400, 'string']);
  });

  it('answers CORS preflights', async () => {
    const r = await fetch(`${F}/api/claim`, { method: 'OPTIONS' });
    assert.equal(r.status, 204);
    assert.equal(r.headers.get('access-control-allow-origin'), '*');
    assert.match(r.headers.get('access-control-allow-headers'), /content-type/);
  });

  describe('scripted answers', () => {
    const cases = [
      { name: '404 on the status read', rule: { path: '/api/claim-status', status: 404, body: { error: 'not found' } }, call: () => status(DEMO_ADDRESS), want: { status: 404, json: { error: 'not found' } } },
      { name: '429 with error', rule: { path: '/api/claim', status: 429, body: { error: 'rate limited' } }, call: () => claim(DEMO_ADDRESS), want: { status: 429, json: { error: 'rate limited' } } },
      { name: '429 without error', rule: { path: '/api/claim', status: 429, body: { retryAfter: 60 } }, call: () => claim(DEMO_ADDRESS), want: { status: 429, json: { retryAfter: 60 } } },
      { name: '500', rule: { path: '/api/claim', method: 'POST', status: 500, body: { error: 'boom' } }, call: () => claim(DEMO_ADDRESS), want: { status: 500, json: { error: 'boom' } } },
      { name: '502 with an HTML body', rule: { path: '/api/claim', status: 502, text: '<html><body>Bad Gateway</body></html>' }, call: () => claim(DEMO_ADDRESS), want: { status: 502, json: undefined, type: /text\/html/ } },
      { name: '200 without txHash', rule: { path: '/api/claim', status: 200, body: { success: true } }, call: () => claim(Wallet.createRandom().address), want: { status: 200, json: { success: true } } },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        assert.equal((await http(`${F}/__script`, { method: 'POST', body: c.rule })).status, 200);
        try {
          const r = await c.call();
          assert.equal(r.status, c.want.status);
          assert.deepEqual(r.json, c.want.json);
          if (c.want.type) assert.match(r.type, c.want.type);
        } finally {
          await http(`${F}/__script`, { method: 'DELETE' });
        }
      });
    }

    it('a slow answer, then the real one again once times is used up', async () => {
      await http(`${F}/__script`, { method: 'POST', body: { path: '/api/claim-status', delayMs: 700, times: 1 } });
      let t0 = Date.now();
      const slow = await status(DEMO_ADDRESS);
      assert.ok(Date.now() - t0 >= 700);
      assert.equal(slow.json.claimed, true, 'a delay-only rule still gives the real answer');
      t0 = Date.now();
      await status(DEMO_ADDRESS);
      assert.ok(Date.now() - t0 < 500, 'the rule fired only once');
    });

    it('the request log shows what the service received', async () => {
      await http(`${F}/__reset`, { method: 'POST' });
      await claim('0xnot-an-address');
      const log = (await http(`${F}/__requests`)).json;
      assert.deepEqual(log, [{ method: 'POST', path: '/api/claim', query: {}, body: { address: '0xnot-an-address' } }]);
    });
  });
});

describe('claims API', () => {
  const post = (body) => http(`${cfg.services.claims}/api/claims`, { method: 'POST', body });
  const token = () => contractAt(C.TVX_TOKEN, ABI.TOKEN, l1);

  it('the demo e-mail and order id transfer TVX once', async () => {
    const address = Wallet.createRandom().address;
    const order = CLAIMS.find((c) => c.orderId === 'ORD-7777-0001');
    const r = await post({ address, email: DEMO_EMAIL.toUpperCase(), orderId: order.orderId });
    assert.equal(r.status, 200);
    assert.equal(await token().balanceOf(address), tvx(order.amount));
    assert.ok((await l1.getTransactionReceipt(r.json.txHash)).status === 1);
    const again = await post({ address, email: DEMO_EMAIL, orderId: order.orderId });
    assert.equal(again.status, 409);
    assert.equal(typeof again.json.error, 'string');
    assert.equal(await token().balanceOf(address), tvx(order.amount));
  });

  it('a blank order id claims the e-mail\'s airdrop', async () => {
    const address = Wallet.createRandom().address;
    const r = await post({ address, email: DEMO_EMAIL, orderId: '' });
    assert.equal(r.status, 200);
    assert.equal(await token().balanceOf(address), tvx(CLAIMS.find((c) => c.orderId === '').amount));
  });

  it('refuses unknown orders and missing fields with an error text', async () => {
    const address = Wallet.createRandom().address;
    for (const [body, status] of [
      [{ address, email: DEMO_EMAIL, orderId: 'ORD-0000-0000' }, 404],
      [{ address, email: 'nobody@example.com', orderId: 'ORD-7777-0002' }, 404],
      [{ address, email: '', orderId: 'ORD-7777-0002' }, 400],
      [{ address: '', email: DEMO_EMAIL, orderId: 'ORD-7777-0002' }, 400],
    ]) {
      const r = await post(body);
      assert.equal(r.status, status, JSON.stringify(body));
      assert.equal(typeof r.json.error, 'string');
    }
    assert.equal(await token().balanceOf(address), 0n);
  });
});

describe('RPC fault proxy', () => {
  const primary = cfg.chain.rpcEndpoints[0];
  const fallback = cfg.chain.rpcEndpoints[1];
  const call = (url, method, params = [], signal) =>
    fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' }, signal, body: JSON.stringify({ jsonrpc: '2.0', id: 7, method, params }) }).then((r) => r.json());
  const balanceOfCall = { to: C.TVX_TOKEN, data: '0x70a08231' + DEMO_ADDRESS.slice(2).toLowerCase().padStart(64, '0') };

  after(() => proxyAdmin.reset());

  it('counts the requests and calls that reach each endpoint', async () => {
    await proxyAdmin.reset();
    const p = rpc(primary, CHAIN_ID);
    for (let i = 0; i < 3; i++) await p.getBalance(DEMO_ADDRESS);
    p.destroy();
    await call(fallback, 'eth_blockNumber');
    const s = await proxyAdmin.status();
    assert.equal(s.l1.calls.eth_getBalance, 3);
    assert.equal(s.l1.requests, 3);
    assert.deepEqual(s.gateway.calls, { eth_blockNumber: 1 });
    assert.equal(s.bsc.requests, 0);
  });

  it('down refuses connections until switched back', async () => {
    await proxyAdmin.mode('l1', 'down');
    await assert.rejects(call(primary, 'eth_chainId'), (e) => e.cause?.code === 'ECONNREFUSED');
    assert.equal(Number((await call(fallback, 'eth_chainId')).result), CHAIN_ID, 'the gateway stays up');
    await proxyAdmin.mode('l1', 'pass');
    assert.equal(Number((await call(primary, 'eth_chainId')).result), CHAIN_ID);
  });

  it('balance-only answers eth_getBalance and fails eth_call, also inside a batch', async () => {
    await proxyAdmin.mode('l1', 'balance-only');
    assert.ok(BigInt((await call(primary, 'eth_getBalance', [DEMO_ADDRESS, 'latest'])).result) > 0n);
    assert.match((await call(primary, 'eth_call', [balanceOfCall, 'latest'])).error.message, /injected fault/);
    const batch = await fetch(primary, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify([
        { jsonrpc: '2.0', id: 1, method: 'eth_getBalance', params: [DEMO_ADDRESS, 'latest'] },
        { jsonrpc: '2.0', id: 2, method: 'eth_call', params: [balanceOfCall, 'latest'] },
      ]),
    }).then((r) => r.json());
    assert.deepEqual(batch.map((a) => [a.id, 'result' in a, 'error' in a]), [[1, true, false], [2, false, true]]);
    assert.ok(BigInt((await call(fallback, 'eth_call', [balanceOfCall, 'latest'])).result) > 0n, 'the gateway is unaffected');
  });

  it('rpc-error and http-500 fail every call', async () => {
    await proxyAdmin.mode('l1', 'rpc-error');
    assert.equal((await call(primary, 'eth_getBalance', [DEMO_ADDRESS, 'latest'])).error.code, -32603);
    await proxyAdmin.mode('l1', 'http-500');
    const r = await fetch(primary, { method: 'POST', body: '{"jsonrpc":"2.0","id":1,"method":"eth_chainId","params":[]}' });
    assert.equal(r.status, 500);
  });

  it('stall keeps the client waiting past its timeout; the failover read then uses the gateway', async () => {
    await proxyAdmin.mode('l1', 'stall');
    const t0 = Date.now();
    await assert.rejects(call(primary, 'eth_chainId', [], AbortSignal.timeout(400)), (e) => e.name === 'TimeoutError');
    assert.ok(Date.now() - t0 >= 400);
    // What the wallet's failover read does: the first endpoint fails, the second answers.
    let balance;
    for (const url of [primary, fallback]) {
      try {
        const res = await call(url, 'eth_getBalance', [DEMO_ADDRESS, 'latest'], AbortSignal.timeout(400));
        balance = BigInt(res.result);
        break;
      } catch {
        // next endpoint
      }
    }
    assert.ok(balance > 0n);
    await proxyAdmin.mode('l1', 'pass');
    assert.equal(Number((await call(primary, 'eth_chainId')).result), CHAIN_ID);
  });

  it('the gateway serves only /rpc and unknown modes are refused', async () => {
    const gatewayRoot = `http://127.0.0.1:${PORTS.gateway}/`;
    const r = await fetch(gatewayRoot, { method: 'POST', body: '{"jsonrpc":"2.0","id":1,"method":"eth_chainId","params":[]}' });
    assert.equal(r.status, 404);
    assert.equal((await proxyAdmin.mode('l1', 'sometimes')).status, 400);
    assert.equal((await proxyAdmin.mode('nowhere', 'down')).status, 400);
  });
});

// scripts/run.sh asks the probe before it starts a demo network, and opens no wallet when
// another program holds a port.
const probe = () => {
  const r = spawnSync(process.execPath, [join(DEVNET_DIR, 'lib/probe.mjs')], { encoding: 'utf8', timeout: 30_000 });
  return { status: r.status, out: r.stdout.trim() };
};

describe('stop', () => {
  it('the port probe knows the running devnet as this one', () => {
    assert.deepEqual(probe(), { status: 0, out: 'running' });
  });

  it('ends every recorded process group and frees every port', async () => {
    const groups = recordedGroups();
    assert.deepEqual(groups.map((g) => g.name).sort(), ['anvil-bsc', 'anvil-l1', 'claims', 'faucet', 'relay', 'rpc-proxy']);
    assert.ok(groups.every((g) => groupAlive(g.pgid)));
    l1.destroy();
    bsc.destroy();
    const r = runScript('stop');
    assert.equal(r.status, 0, r.out);
    assert.deepEqual(groups.filter((g) => groupAlive(g.pgid)), []);
    assert.deepEqual(recordedGroups(), []);
    for (const port of Object.values(PORTS)) {
      const refused = await new Promise((resolve) => {
        const s = createConnection({ host: '127.0.0.1', port });
        s.on('connect', () => (s.destroy(), resolve(false)));
        s.on('error', () => resolve(true));
      });
      assert.ok(refused, `port ${port} still open`);
    }
  });

  it('then the probe finds the ports free, and names a port that another program holds', async () => {
    assert.deepEqual(probe(), { status: 0, out: 'free' });
    // A plain HTTP server on the faucet's port, and an RPC node of another chain on the L1's.
    const servers = [
      [PORTS.faucet, (_req, res) => res.end('hello')],
      [PORTS.l1Node, (_req, res) => res.end(JSON.stringify({ jsonrpc: '2.0', id: 1, result: '0x1' }))],
    ].map(([port, handler]) => createServer(handler).listen(port, '127.0.0.1'));
    try {
      await Promise.all(servers.map((s) => once(s, 'listening')));
      const r = probe();
      assert.equal(r.status, 3);
      assert.match(r.out, new RegExp(`^port ${PORTS.faucet} \\(faucet\\): taken by something that is not this demo network$`, 'm'));
      assert.match(r.out, new RegExp(`^port ${PORTS.l1Node} \\(l1Node\\): taken by something`, 'm'));
      assert.match(r.out, new RegExp(`^port ${PORTS.l1Rpc} \\(l1Rpc\\): free, while other ports`, 'm'));
    } finally {
      servers.forEach((s) => s.close());
    }
  });
});
