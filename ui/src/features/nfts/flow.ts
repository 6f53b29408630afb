// The music screen's work: the ownership scan of the tab load and the host's audio encryption.
import { invoke } from '../../host/invoke';
import { errorMessage } from '../../shell/format';
import { say } from '../../shell/store';
import type { TabLoader } from '../../shell/tabLoaders';
import { ownershipScan, type OwnedRight } from './scan';
import { nfts } from './state';

/** The tab load of "nfts". */
export const loadOwned: TabLoader = async ({ provider, address }) => {
  let owned: OwnedRight[];
  try {
    owned = await ownershipScan(await provider(), address);
  } catch (error) {
    console.error('NFT fetch failed:', error);
    owned = [];
  }
  nfts.set({ owned });
};

/** Encrypts the input file into the output path; the status line says how it went. */
export async function encrypt(): Promise<void> {
  const { inputPath, outputPath } = nfts.get();
  if (inputPath === '' || outputPath === '') return;
  nfts.set({ encryptStatus: say('nfts.encrypting') });
  try {
    await invoke('encrypt_audio', { inputPath, outputPath });
    nfts.set({ encryptStatus: say('nfts.encrypted') });
  } catch (e) {
    nfts.set({ encryptStatus: say('nfts.encryptFailed', { message: errorMessage(e) }) });
  }
}
