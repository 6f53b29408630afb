// The music screen's state: the encrypter's fields, the play path and the owned rights of the
// last tab load.
import { createStore } from '../../shell/createStore';
import type { OwnedRight } from './scan';

export const nfts = createStore({
  owned: [] as readonly OwnedRight[],
  inputPath: '',
  outputPath: '',
  /** Already in the language shown when it was set. */
  encryptStatus: '',
  playPath: '',
  playing: false,
});
