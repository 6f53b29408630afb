// The update state of the page: the last check's info, the flags and the install progress.
// In memory only.
import { useSyncExternalStore } from 'react';
import type { NativeUpdate, UpdateInfo } from './manifest';

export interface UpdateState {
  info: UpdateInfo | null; // empty until the first check has finished
  checking: boolean;
  windowOpen: boolean;
  installing: boolean;
  progress: number; // percent, 0 to 100
}

let state: UpdateState = { info: null, checking: false, windowOpen: false, installing: false, progress: 0 };
const listeners = new Set<() => void>();

/** The update object of the host's last check, or none; the host keeps the rest of it. */
let pendingNative: NativeUpdate | null = null;

export function getUpdateState(): UpdateState {
  return state;
}

export function setUpdateState(change: Partial<UpdateState>): void {
  state = { ...state, ...change };
  for (const listener of listeners) listener();
}

export function useUpdateState(): UpdateState {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => state,
  );
}

export function getPendingNative(): NativeUpdate | null {
  return pendingNative;
}

export function setPendingNative(found: NativeUpdate | null): void {
  pendingNative = found;
}
