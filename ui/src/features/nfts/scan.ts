// The ownership scan of the music-rights contract: every minted id, one call after the other.
import type { Provider } from 'ethers';
import { contract } from '../../chain/contract';
import { formatUnits } from '../../chain/formatUnits';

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

/**
 * The rights that `address` owns, in id order. A failing `totalMinted` gives an empty list (console
 * only); an id whose `ownerOf` or `getRight` fails is left out without a trace.
 */
export async function ownershipScan(provider: Provider, address: string): Promise<OwnedRight[]> {
  const nft = contract('MUSIC_RIGHTS_NFT', MUSIC_RIGHTS_ABI, provider);
  let total: bigint;
  try {
    total = await nft.totalMinted();
  } catch (error) {
    console.error('NFT fetch failed:', error);
    return [];
  }
  const me = address.toLowerCase();
  const owned: OwnedRight[] = [];
  for (let id = 0n; id < total; id++) {
    try {
      const holder: string = await nft.ownerOf(id);
      if (holder.toLowerCase() !== me) continue;
      const right = await nft.getRight(id);
      owned.push({
        tokenId: Number(id),
        title: right.beatTitle,
        style: right.style,
        priceTVX: formatUnits(right.priceTVX),
        originalCreator: right.originalCreator,
        mintedAt: new Date(Number(right.mintedAt) * 1000).toLocaleString(),
      });
    } catch {
      // A burned token or a withheld right: the id is skipped.
    }
  }
  return owned;
}
