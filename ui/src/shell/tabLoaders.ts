// The tab data load's registry: when a feature tab is entered, its list is read again. The app
// registers each such tab's loader here at start; the tab data load runs it.
import type { JsonRpcProvider } from 'ethers';
import type { SessionSigner } from '../chain/sessionSigner';
import type { TextKey } from './i18n';
import type { TabId } from './store';

/** The tabs whose screens load a list on entry. Every other tab loads nothing. */
export type LoadedTab = 'staking' | 'governance' | 'nfts' | 'faucet';

export interface TabLoadContext {
  /** The session signer's address; never empty while a load runs. */
  readonly address: string;
  readonly signer: SessionSigner | null;
  /**
   * The one primary-endpoint client of this load (no failover). It is connected on first use
   * and destroyed by the shell when the loader has finished; a loader that reads no chain never
   * touches it. It rejects when the endpoint cannot be reached: the loader catches that like any
   * other failure of its read.
   */
  provider(): Promise<JsonRpcProvider>;
}

/**
 * Reads the tab's list and stores it in the tab's own state. It never raises: it catches its own
 * failures, writes its console line and yields an empty list or leaves its state as it was.
 */
export type TabLoader = (context: TabLoadContext) => Promise<void>;

/** The event log entry posted when the load of each tab starts. */
export const TAB_LOAD_ENTRIES: Readonly<Record<LoadedTab, TextKey>> = {
  staking: 'load.staking',
  governance: 'load.governance',
  nfts: 'load.nfts',
  faucet: 'load.faucet',
};

const loaders = new Map<TabId, TabLoader>();

/** Registers the loader of a tab. A second registration replaces the first. */
export function registerTabLoader(tab: LoadedTab, loader: TabLoader): void {
  loaders.set(tab, loader);
}

/** The registered loader of a tab, or undefined for tabs that load nothing. */
export function tabLoader(tab: TabId): TabLoader | undefined {
  return tab in TAB_LOAD_ENTRIES ? loaders.get(tab) : undefined;
}
