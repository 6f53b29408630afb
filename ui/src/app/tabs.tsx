// The tabs in sidebar order: each one's label, icon and screen, and for the four tabs that load
// a list on entry, their loader. Screens and loaders load with the tab's first use.
import { Award, Layers, Play, RefreshCw, Settings, Vote, Wallet, type LucideIcon } from 'lucide-react';
import { lazy, type ComponentType } from 'react';
import type { TextKey } from '../shell/i18n';
import type { TabId } from '../shell/store';
import { registerTabLoader, type LoadedTab, type TabLoader } from '../shell/tabLoaders';

export interface Tab {
  id: TabId;
  label: TextKey;
  icon: LucideIcon;
  screen: ComponentType;
}

/** A component loaded with its first render. */
function screen<M>(load: () => Promise<M>, pick: (m: M) => ComponentType): ComponentType {
  return lazy(() => load().then((m) => ({ default: pick(m) })));
}

/** The sidebar, in order. */
export const TABS: readonly Tab[] = [
  { id: 'dashboard', label: 'tab.dashboard', icon: Wallet, screen: screen(() => import('../features/dashboard'), (m) => m.DashboardScreen) },
  { id: 'nfts', label: 'tab.nfts', icon: Play, screen: screen(() => import('../features/nfts'), (m) => m.NftsScreen) },
  { id: 'staking', label: 'tab.staking', icon: Layers, screen: screen(() => import('../features/staking'), (m) => m.StakingScreen) },
  { id: 'governance', label: 'tab.governance', icon: Vote, screen: screen(() => import('../features/governance'), (m) => m.GovernanceScreen) },
  { id: 'bridge', label: 'tab.bridge', icon: RefreshCw, screen: screen(() => import('../features/bridge'), (m) => m.BridgeScreen) },
  { id: 'faucet', label: 'tab.faucet', icon: Award, screen: screen(() => import('../features/faucet'), (m) => m.FaucetScreen) },
  { id: 'settings', label: 'tab.settings', icon: Settings, screen: screen(() => import('../features/settings'), (m) => m.SettingsScreen) },
];

/** Each loaded tab's loader, from the feature's flow module. */
const LOADERS: Readonly<Record<LoadedTab, () => Promise<TabLoader>>> = {
  staking: () => import('../features/staking/flow').then((m) => m.loadPositions),
  governance: () => import('../features/governance/flow').then((m) => m.loadProposals),
  nfts: () => import('../features/nfts/flow').then((m) => m.loadOwned),
  faucet: () => import('../features/faucet/flow').then((m) => m.loadClaimStatus),
};

/** Registers the four loaders with the tab data load; called once at start. */
export function registerTabLoaders(): void {
  for (const [tab, load] of Object.entries(LOADERS) as [LoadedTab, () => Promise<TabLoader>][]) {
    registerTabLoader(tab, async (context) => (await load())(context));
  }
}
