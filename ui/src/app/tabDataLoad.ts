// Runs the entered tab's loader whenever the active tab, the address or the unlocked flag
// changes, with the address set and the wallet unlocked. Sync and the data refresh never do.
import type { JsonRpcProvider } from 'ethers';
import { getState, post, setBusy, subscribe, type ShellState } from '../shell/store';
import { TAB_LOAD_ENTRIES, tabLoader, type LoadedTab } from '../shell/tabLoaders';

/** The load's primary client; the chain library loads with the first one. */
const connectPrimary = (): Promise<JsonRpcProvider> => import('../chain/primaryProvider').then((m) => m.primaryProvider());

/** Loads the tab's list once: busy flag, info entry, loader on one primary client. No success entry. */
export async function loadTab(s: Pick<ShellState, 'activeTab' | 'address' | 'signer'>): Promise<void> {
  const loader = tabLoader(s.activeTab);
  if (loader === undefined) return;
  let client: Promise<JsonRpcProvider> | undefined;
  setBusy(true);
  post('info', TAB_LOAD_ENTRIES[s.activeTab as LoadedTab]);
  try {
    await loader({
      address: s.address,
      signer: s.signer,
      provider: () => (client ??= connectPrimary()),
    });
  } catch (error) {
    // Loaders catch their own failures; one that does not must not leave the flag set.
    console.error('Tab data load failed:', error);
  } finally {
    client?.then(
      (p) => p.destroy(),
      () => {},
    );
    setBusy(false);
  }
}

let watching: (() => void) | undefined;

/** Starts watching the shell state; a second call does nothing. Gives the function that stops it. */
export function watchTabDataLoad(): () => void {
  if (watching) return watching;
  let seen = { tab: getState().activeTab, address: getState().address, unlocked: getState().unlocked };
  const check = () => {
    const s = getState();
    if (s.activeTab === seen.tab && s.address === seen.address && s.unlocked === seen.unlocked) return;
    seen = { tab: s.activeTab, address: s.address, unlocked: s.unlocked };
    if (s.address !== '' && s.unlocked) void loadTab(s);
  };
  const stop = subscribe(check);
  watching = () => {
    stop();
    watching = undefined;
  };
  return watching;
}
