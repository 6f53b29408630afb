import { featureState } from '../../shell/featureState';
import type { OwnedRight } from './scan';

export const nfts = featureState({
  owned: [] as readonly OwnedRight[],
  inputPath: '',
  outputPath: '',
  /** Already in the language shown when it was set. */
  encryptStatus: '',
  playPath: '',
  playing: false,
});
