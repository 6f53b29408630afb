// The music screen's ownership scan on the devnet's seeded rights, and the player's URL form.
import { getAddress, Interface, type JsonRpcProvider } from 'ethers';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { connect } from '../src/chain/connect';
import { BSC_ENDPOINT, CONTRACTS } from '../src/chain/endpoints';
import { primaryProvider } from '../src/chain/primaryProvider';
import { audioUrl } from '../src/features/nfts/audioUrl';
import { holderFromAnswer, MUSIC_RIGHTS_ABI, ownershipScan } from '../src/features/nfts/scan';
import { DEMO_ADDRESS } from './devnet';

const NFT = new Interface(MUSIC_RIGHTS_ABI);
const NFT_ADDRESS = CONTRACTS.MUSIC_RIGHTS_NFT;

/** Every eth_call the client makes, decoded, with the order of sends and answers. */
function recordCalls(provider: JsonRpcProvider) {
  const events: string[] = [];
  provider.on('debug', (e: { action: string; payload?: any }) => {
    if (e.action === 'sendRpcPayload') {
      for (const p of [e.payload].flat()) {
        if (p.method !== 'eth_call') continue;
        const call = NFT.parseTransaction({ data: p.params[0].data });
        events.push('send ' + call!.name + (call!.args.length ? ' ' + call!.args[0] : ''));
      }
    }
    if (e.action === 'receiveRpcResult' || e.action === 'receiveRpcError') events.push('answer');
  });
  return events;
}

describe('ownership scan', () => {
  let provider: JsonRpcProvider;
  beforeAll(async () => {
    provider = await primaryProvider();
  });
  afterAll(() => provider.destroy());

  // Seeded: 0, 1, 4, 5 and 6 (right revoked) are the demo account's; 2 is burned; 3 is another's.
  it.each([
    ['checksum case', DEMO_ADDRESS],
    ['lower case', DEMO_ADDRESS.toLowerCase()],
    ['upper-case hex', '0x' + DEMO_ADDRESS.slice(2).toUpperCase()],
  ])('finds the owned ids in order with the address in %s; burned, foreign and revoked ids are absent', async (_, address) => {
    const owned = await ownershipScan(provider, address);
    expect(owned.map((r) => r.tokenId)).toEqual([0, 1, 4, 5]);
    expect(owned.map((r) => r.title)).toEqual(['夜色霓虹', 'Midnight Drive', '长安十二时辰', 'Neon Rain']);
    const neonRain = owned[3];
    expect(neonRain.priceTVX).toBe('0.0');
    expect(neonRain.originalCreator).toBe(getAddress(neonRain.originalCreator));
    expect(neonRain.mintedAt).not.toBe('Invalid Date');
  });

  it('asks one id at a time and calls getRight only for owned ids', async () => {
    const calls = recordCalls(provider);
    await ownershipScan(provider, DEMO_ADDRESS);
    provider.off('debug');
    // Sends and answers alternate: the next call starts only when the previous one has answered.
    expect(calls.filter((_, i) => i % 2 === 1).every((e) => e === 'answer')).toBe(true);
    const sends = calls.filter((e) => e !== 'answer');
    // Ids past the seeded seven (minted by the scan benchmark) belong to someone else: ownerOf only.
    const later = sends.slice(13);
    expect(later).toEqual(later.map((_, i) => 'send ownerOf ' + (7 + i)));
    expect(sends.slice(0, 13)).toEqual([
      'send totalMinted',
      'send ownerOf 0', 'send getRight 0',
      'send ownerOf 1', 'send getRight 1',
      'send ownerOf 2',
      'send ownerOf 3',
      'send ownerOf 4', 'send getRight 4',
      'send ownerOf 5', 'send getRight 5',
      'send ownerOf 6', 'send getRight 6',
    ]);
    expect(later.length + 7).toBe(Number(await provider.send('eth_call', [{ to: NFT_ADDRESS, data: NFT.encodeFunctionData('totalMinted') }, 'latest'])));
  });

  it('gives an empty list and one console line when totalMinted fails (no contract at the address)', async () => {
    const bsc = await connect(BSC_ENDPOINT);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      expect(await ownershipScan(bsc, DEMO_ADDRESS)).toEqual([]);
      expect(error).toHaveBeenCalledTimes(1);
      expect(error.mock.calls[0][0]).toBe('NFT fetch failed:');
    } finally {
      error.mockRestore();
      bsc.destroy();
    }
  });
});

describe('ownerOf answer', () => {
  const word = (hex: string) => '0x' + hex.padStart(64, '0');
  it('gives the address lower-cased', () => {
    expect(holderFromAnswer(NFT.encodeFunctionResult('ownerOf', [DEMO_ADDRESS]))).toBe(DEMO_ADDRESS.toLowerCase());
    expect(holderFromAnswer(word('AbCdEf'.padStart(40, '0')))).toBe('0x' + 'abcdef'.padStart(40, '0'));
  });

  // Each of these must fail the id rather than name a holder.
  it.each([
    ['dirty upper bytes', '0x01' + DEMO_ADDRESS.slice(2).padStart(62, '0')],
    ['a short word', '0x' + DEMO_ADDRESS.slice(2)],
    ['two words', word(DEMO_ADDRESS.slice(2)) + '0'.repeat(64)],
    ['empty data', '0x'],
    ['not hex', word('g'.repeat(40))],
    ['not a string', null],
  ])('refuses %s', (_, answer) => {
    expect(() => holderFromAnswer(answer)).toThrow(/not an address/);
  });
});

describe('player URL', () => {
  it.each([
    ['/home/u/my song.tvx', 'talvex-audio://localhost/home/u/my%20song.tvx'],
    ['E:\\music\\a.tvx', 'talvex-audio://localhost/E:/music/a.tvx'],
    ['E:/music/a.tvx', 'talvex-audio://localhost/E:/music/a.tvx'],
    ['\\\\srv\\music\\a.tvx', 'talvex-audio://localhost//srv/music/a.tvx'],
    ['/tmp/100% #1?.mp3', 'talvex-audio://localhost/tmp/100%25%20%231%3F.mp3'],
    ['/音乐/夜色.tvx', 'talvex-audio://localhost/%E9%9F%B3%E4%B9%90/%E5%A4%9C%E8%89%B2.tvx'],
    ['   ', 'talvex-audio://localhost/%20%20%20'],
  ])('%s -> %s', (typed, url) => {
    expect(audioUrl(typed)).toBe(url);
    // What the host's handler reads back: the path component, every escape decoded.
    const back = decodeURIComponent(new URL(url.replace('talvex-audio:', 'http:')).pathname);
    expect(back).toBe(typed.startsWith('/') || typed.startsWith('\\') ? typed.replace(/\\/g, '/') : '/' + typed.replace(/\\/g, '/'));
  });
});
