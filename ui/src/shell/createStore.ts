// The one store of the page: a state object in memory from start until the window closes,
// replaced (never changed in place) by each set, readable and writable outside React (flows,
// loaders, the tab data load) and read by screens through use().
import { useSyncExternalStore } from 'react';

export interface Store<T extends object> {
  get(): T;
  /** Merges the change into a new state object and tells every listener. */
  set(change: Partial<T>): void;
  /** Calls the listener after every set; gives the function that stops it. */
  subscribe(listener: () => void): () => void;
  /** The React view of the state: the screen renders again after every set. */
  use(): T;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  const get = () => state;
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  return {
    get,
    set(change) {
      state = { ...state, ...change };
      for (const listener of listeners) listener();
    },
    subscribe,
    use: () => useSyncExternalStore(subscribe, get),
  };
}
