// Deploys the contracts in their fixed order and seeds the demo state. Runs once per
// start, against freshly started nodes, with automine on; an interval block time is
// switched on only afterwards so seeding never waits for blocks.
import { ContractFactory, NonceManager, Wallet, parseEther, parseUnits, parseUnits as units } from 'ethers';
import {
  ADDRESSES, BSC_CHAIN_ID, BSC_DEPLOY_ORDER, CHAIN_ID, CONTRACT_NAMES, CONTRACTS, DEMO_ADDRESS,
  DEMO_PRIVATE_KEY, KEYS, L1_DEPLOY_ORDER, URLS,
} from './constants.mjs';
import { artifact, provider } from './chain.mjs';
import { waitForNode } from './wait.mjs';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { RUN_DIR } from './paths.mjs';
import { loadArtifacts } from './compile.mjs';

const DAY = 24 * 60 * 60;
const tvx = (n) => parseUnits(String(n), 18);

// Seeding sends each transaction with a fixed gas limit and fee, so the client asks
// the node for neither an estimate nor fee data, and checks the receipts at the end:
// with automine every transaction is in a block as soon as it is accepted.
const L1_FEES = { gasLimit: 8_000_000n, maxFeePerGas: units('20', 'gwei'), maxPriorityFeePerGas: units('1', 'gwei'), type: 2 };
const BSC_FEES = { gasLimit: 8_000_000n, gasPrice: units('5', 'gwei'), type: 0 };

class SeedSigner extends NonceManager {
  constructor(key, prov, fees) {
    super(new Wallet(key, prov));
    this.fees = fees;
  }
  sendTransaction(tx) {
    return super.sendTransaction({ ...this.fees, ...tx });
  }
  connect(prov) {
    return new SeedSigner(this.signer.privateKey, prov, this.fees);
  }
}

const sent = [];
async function send(txPromise) {
  sent.push(await txPromise);
}
async function checkReceipts() {
  const receipts = await Promise.all(sent.map((tx) => tx.wait(0).then(() => tx.provider.getTransactionReceipt(tx.hash))));
  const failed = receipts.findIndex((r) => !r || r.status !== 1);
  if (failed >= 0) throw new Error(`seed transaction ${sent[failed].hash} failed`);
}

async function deployAll(order, deployer, args) {
  const deployed = {};
  for (const key of order) {
    const { abi, bytecode } = artifact(CONTRACT_NAMES[key]);
    const c = await new ContractFactory(abi, bytecode, deployer).deploy(...args(key, deployed));
    const address = await c.getAddress();
    if (address !== CONTRACTS[key]) {
      throw new Error(`${key} deployed at ${address}, expected ${CONTRACTS[key]}: the deploy order or deployer changed`);
    }
    deployed[key] = c;
  }
  return deployed;
}

async function seedL1(l1) {
  const d = new SeedSigner(KEYS.deployer, l1, L1_FEES);
  const demo = new SeedSigner(DEMO_PRIVATE_KEY, l1, L1_FEES);
  const c = await deployAll(L1_DEPLOY_ORDER, d, (key, done) => ({
    TVX_TOKEN: [tvx(1_000_000_000)],
    MUSIC_RIGHTS_NFT: [],
    BEAT_MARKETPLACE: [CONTRACTS.MUSIC_RIGHTS_NFT, CONTRACTS.TVX_TOKEN],
    TVX_STAKING: [CONTRACTS.TVX_TOKEN],
    TVX_GOVERNANCE: [CONTRACTS.TVX_TOKEN],
    BSC_BRIDGE: [CONTRACTS.TVX_TOKEN, ADDRESSES.relayer],
  })[key]);
  const token = c.TVX_TOKEN;

  await send(d.sendTransaction({ to: DEMO_ADDRESS, value: parseEther('1000') }));
  await send(token.transfer(DEMO_ADDRESS, tvx(250_000)));
  await send(token.transfer(ADDRESSES.claimsTreasury, tvx(1_000_000)));
  await send(token.transfer(ADDRESSES.otherHolder, tvx(10_000)));
  await send(token.transfer(CONTRACTS.TVX_STAKING, tvx(1_000_000))); // reward pool

  const now = Number((await l1.getBlock('latest')).timestamp);

  // Staking positions of the demo account, by index:
  // 0 Bronze, lock over, 40 days of reward; 1 Silver, running; 2 Gold, closed early
  // (pendingReward reverts); 3 a carried-over position at the old 12.5 % rate;
  // 4 Platinum, opened just now through stake().
  const staking = c.TVX_STAKING;
  await send(token.approve(CONTRACTS.TVX_STAKING, tvx(71_234.5678)));
  await send(staking.importStake(DEMO_ADDRESS, tvx(12_000), now - 40 * DAY, 30, 800, now - 40 * DAY));
  await send(staking.importStake(DEMO_ADDRESS, tvx(50_000), now - 10 * DAY, 90, 1500, now - 10 * DAY));
  await send(staking.importStake(DEMO_ADDRESS, tvx(8_000), now - 60 * DAY, 180, 2500, now - 60 * DAY));
  await send(staking.importStake(DEMO_ADDRESS, tvx(1_234.5678), now - 100 * DAY, 365, 1250, now - 100 * DAY));
  const demoToken = token.connect(demo);
  const demoStaking = staking.connect(demo);
  await send(demoToken.approve(CONTRACTS.TVX_STAKING, tvx(20_000)));
  await send(demoStaking.stake(tvx(20_000), 365));
  await send(demoStaking.unstake(2));

  // Proposals by position: every status 0..4, quadratic on and off, position 4
  // withdrawn (its read reverts), position 7 carried over as id 107.
  const gov = c.TVX_GOVERNANCE;
  const P = (id, title, description, ageDays, forVotes, againstVotes, status, quadraticVoting, proposer = DEMO_ADDRESS) => ({
    id, proposer, title, description,
    startTime: now - ageDays * DAY, endTime: now - ageDays * DAY + (status === 0 ? 30 : 7) * DAY,
    startBlock: 1, forVotes: tvx(forVotes), againstVotes: tvx(againstVotes),
    executed: status === 3, canceled: status === 4, status, quadraticVoting,
  });
  const proposals = [
    P(1, '提高质押奖励池至 500 万 TVX', '将质押奖励池从 100 万 TVX 提高到 500 万 TVX，资金来自社区金库。', 2, 1_234_567.891, 20_500, 0, true),
    P(2, 'Lower the bridge fee to 0.1%', 'Cut the L1 to BSC bridge fee from 0.3% to 0.1% for twelve months.', 40, 880_000, 120_000, 1, false, ADDRESSES.otherHolder),
    P(3, '开放 BEAT 市场二级交易', '允许音乐版权 NFT 在 BEAT 市场转售，版税 5%。', 30, 310_000, 402_000.5, 2, true),
    P(4, 'Withdrawn: duplicate of proposal 2', 'Withdrawn by the council.', 35, 0, 0, 0, false),
    P(5, 'Fund the artist grant programme', 'Send 250,000 TVX from the treasury to the artist grant multisig.', 60, 2_500_000, 15_000, 3, false, ADDRESSES.otherHolder),
    P(6, '紧急暂停跨链桥', '因安全审计暂停跨链桥七天。', 20, 1000, 0, 4, true),
    P(107, 'Council motion 107: adopt the DAO charter', 'Carried over from the earlier council with its original number.', 1, 42_000, 8_000, 0, false, ADDRESSES.otherHolder),
  ];
  for (const p of proposals) await send(gov.importProposal(p));
  await send(gov.withdraw(4));

  // Music rights: ids 0..6. 2 is burned, 3 belongs to the other holder, 6 is held by
  // the demo account but its right is revoked (getRight reverts).
  const nft = c.MUSIC_RIGHTS_NFT;
  const creator = ADDRESSES.otherHolder;
  const rights = [
    [DEMO_ADDRESS, '夜色霓虹', 'Synthwave', 120, true],
    [DEMO_ADDRESS, 'Midnight Drive', 'Lo-fi', 75.5, false],
    [DEMO_ADDRESS, '青花瓷之梦', '国风', 300, true],
    [ADDRESSES.otherHolder, 'Sunrise Protocol', 'House', 50, false],
    [DEMO_ADDRESS, '长安十二时辰', 'Cinematic', 1234.5678, true],
    [DEMO_ADDRESS, 'Neon Rain', 'Trap', 0, false],
    [DEMO_ADDRESS, 'Disputed Beat', 'Drill', 20, false],
  ];
  for (const [to, title, style, price, exclusive] of rights) {
    await send(nft.mint(to, title, style, tvx(price), creator, exclusive));
  }
  await send(nft.burn(2));
  await send(nft.revokeRight(6));

  // A lock the relay turns into the demo account's first mTVX on BSC.
  await send(demoToken.approve(CONTRACTS.BSC_BRIDGE, tvx(1500)));
  await send(c.BSC_BRIDGE.connect(demo).lockAndBridge(tvx(1500)));
}

async function seedBsc(bsc) {
  const d = new SeedSigner(KEYS.bscDeployer, bsc, BSC_FEES);
  const c = await deployAll(BSC_DEPLOY_ORDER, d, (key) => ({
    TVX_MIRROR_TOKEN: [],
    BSC_MIRROR_BRIDGE: [CONTRACTS.TVX_MIRROR_TOKEN, ADDRESSES.relayer],
  })[key]);
  await send(c.TVX_MIRROR_TOKEN.setMinter(CONTRACTS.BSC_MIRROR_BRIDGE));
  await send(d.sendTransaction({ to: DEMO_ADDRESS, value: parseEther('5') })); // gas for burns
}

async function setBlockTime(url, seconds) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'evm_setIntervalMining', params: [seconds] }),
  });
  const body = await res.json();
  if (body.error) throw new Error(`evm_setIntervalMining: ${body.error.message}`);
}

async function main() {
  const t0 = Date.now();
  loadArtifacts();
  const [l1Id, bscId] = await Promise.all([waitForNode(URLS.l1Node), waitForNode(URLS.bscNode)]);
  if (l1Id !== CHAIN_ID || bscId !== BSC_CHAIN_ID) throw new Error(`unexpected chain ids ${l1Id}/${bscId}`);
  const l1 = provider(URLS.l1Node, CHAIN_ID);
  const bsc = provider(URLS.bscNode, BSC_CHAIN_ID);
  if ((await l1.getCode(CONTRACTS.TVX_TOKEN)) !== '0x') throw new Error('L1 already deployed: restart the nodes first');
  await Promise.all([seedL1(l1), seedBsc(bsc)]);
  await checkReceipts();
  const blockTime = Number(process.env.DEVNET_BLOCK_TIME || 0);
  if (blockTime > 0) {
    await setBlockTime(URLS.l1Node, blockTime);
    await setBlockTime(URLS.bscNode, blockTime);
  }
  l1.destroy();
  bsc.destroy();
  writeFileSync(join(RUN_DIR, 'seeded'), '');
  console.log(`deployed and seeded in ${Date.now() - t0} ms${blockTime > 0 ? `; block time ${blockTime} s` : '; automine'}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
