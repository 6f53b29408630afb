import { featureStore } from '../../shell/featureStore';
import type { OwnedRight } from './scan';

export const nfts = featureStore({
  owned: [] as readonly OwnedRight[],
  inputPath: '',
  outputPath: '',
  /** Already in the language shown when it was set. */
  encryptStatus: '',
  playPath: '',
  playing: false,
});
