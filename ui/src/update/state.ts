// The update state of the page: the last check's info, the flags and the install progress.
// In memory only.
import { createStore } from '../shell/createStore';
import type { NativeUpdate, UpdateInfo } from './manifest';

export interface UpdateState {
  info: UpdateInfo | null; // empty until the first check has finished
  checking: boolean;
  windowOpen: boolean;
  installing: boolean;
  progress: number; // percent, 0 to 100
}

const store = createStore<UpdateState>({ info: null, checking: false, windowOpen: false, installing: false, progress: 0 });

export const getUpdateState = store.get;
export const setUpdateState = store.set;
export const useUpdateState = store.use;

/** The update object of the host's last check, or none; the host keeps the rest of it. */
let pendingNative: NativeUpdate | null = null;

export function getPendingNative(): NativeUpdate | null {
  return pendingNative;
}

export function setPendingNative(found: NativeUpdate | null): void {
  pendingNative = found;
}
