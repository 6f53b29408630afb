// A small store for a feature screen's own state: in memory from unlock until the window closes,
// kept across tab changes, writable from loaders and flows outside React.
import { useSyncExternalStore } from 'react';

export interface FeatureStore<T extends object> {
  get(): T;
  set(change: Partial<T>): void;
  /** The React view of the state. */
  use(): T;
}

export function featureStore<T extends object>(initial: T): FeatureStore<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  return {
    get: () => state,
    set(change) {
      state = { ...state, ...change };
      for (const listener of listeners) listener();
    },
    use: () => useSyncExternalStore(subscribe, () => state),
  };
}
