// The ownership scan of the music-rights contract: every minted id, one call after the other.
import { Interface, type JsonRpcProvider } from 'ethers';
import { CONTRACTS } from '../../chain/endpoints';
import { formatUnits } from '../../chain/formatUnits';
import { viewCall } from '../../chain/viewCall';
import { localeDateTime } from '../../shell/format';

export const MUSIC_RIGHTS_ABI = [
  'function totalMinted() external view returns (uint256)',
  'function ownerOf(uint256 tokenId) external view returns (address)',
  'function getRight(uint256 tokenId) external view returns (tuple(string beatTitle, string style, uint256 priceTVX, address originalCreator, uint256 mintedAt, bool isExclusive))',
] as const;

export interface OwnedRight {
  tokenId: number;
  title: string;
  style: string;
  /** TVX as a decimal text ("0.0" for zero). */
  priceTVX: string;
  /** EIP-55 form, as the chain library gives it. */
  originalCreator: string;
  /** The mint time as a local date and time. */
  mintedAt: string;
}

const NFT = new Interface(MUSIC_RIGHTS_ABI);

const OWNER_OF = NFT.getFunction('ownerOf')!.selector;
const ADDRESS_WORD = /^0x0{24}([0-9a-fA-F]{40})$/;

/**
 * The address in an `ownerOf` answer, lower-cased. The answer must be exactly one ABI word whose
 * upper 12 bytes are zero; anything else throws, as a failed decode would.
 */
export function holderFromAnswer(answer: unknown): string {
  const word = typeof answer === 'string' ? ADDRESS_WORD.exec(answer) : null;
  if (word === null) throw new Error('ownerOf answer is not an address: ' + String(answer));
  return '0x' + word[1].toLowerCase();
}

/**
 * The holder of `id`, lower-cased. This call is made once per minted id and has a fixed layout
 * (one uint256 in, one address word out), so it is encoded and checked by hand: the generic coder,
 * and the checksummed address it builds only to be lower-cased again, took a sizeable share of
 * each step of the scan.
 */
async function holderOf(provider: JsonRpcProvider, id: bigint): Promise<string> {
  const data = OWNER_OF + id.toString(16).padStart(64, '0');
  return holderFromAnswer(await provider.send('eth_call', [{ to: CONTRACTS.MUSIC_RIGHTS_NFT, data }, 'latest']));
}

/**
 * The rights that `address` owns, in id order. A failing `totalMinted` gives an empty list (console
 * only); an id whose `ownerOf` or `getRight` fails is left out without a trace.
 */
export async function ownershipScan(provider: JsonRpcProvider, address: string): Promise<OwnedRight[]> {
  let total: bigint;
  try {
    [total] = await viewCall(provider, 'MUSIC_RIGHTS_NFT', NFT, 'totalMinted');
  } catch (error) {
    console.error('NFT fetch failed:', error);
    return [];
  }
  const me = address.toLowerCase();
  const owned: OwnedRight[] = [];
  for (let id = 0n; id < total; id++) {
    try {
      if ((await holderOf(provider, id)) !== me) continue;
      const [right] = await viewCall(provider, 'MUSIC_RIGHTS_NFT', NFT, 'getRight', [id]);
      owned.push({
        tokenId: Number(id),
        title: right.beatTitle,
        style: right.style,
        priceTVX: formatUnits(right.priceTVX),
        originalCreator: right.originalCreator,
        mintedAt: localeDateTime(Number(right.mintedAt)),
      });
    } catch {
      // A burned token or a withheld right: the id is skipped.
    }
  }
  return owned;
}
