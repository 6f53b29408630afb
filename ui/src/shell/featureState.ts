// A small in-memory state for one feature screen: it lives from the first import until the
// window closes, so a screen finds its fields and lists again when its tab is entered again.
import { useSyncExternalStore } from 'react';

export interface FeatureState<T extends object> {
  get(): T;
  set(change: Partial<T>): void;
  use(): T;
}

export function featureState<T extends object>(initial: T): FeatureState<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  const get = () => value;
  return {
    get,
    set(change) {
      value = { ...value, ...change };
      for (const listener of listeners) listener();
    },
    use: () => useSyncExternalStore(subscribe, get),
  };
}
