import { Award, Layers, Play, RefreshCw, Settings, Vote, Wallet, type LucideIcon } from 'lucide-react';
import type { ComponentType } from 'react';
import { BridgeScreen } from '../features/bridge';
import { DashboardScreen } from '../features/dashboard';
import { FaucetScreen } from '../features/faucet';
import { GovernanceScreen } from '../features/governance';
import { NftsScreen } from '../features/nfts';
import { SettingsScreen } from '../features/settings';
import { StakingScreen } from '../features/staking';
import type { TabId } from './store';

export interface Tab {
  id: TabId;
  zh: string;
  en: string;
  icon: LucideIcon;
  screen: ComponentType;
}

/** The sidebar, in order. */
export const TABS: readonly Tab[] = [
  { id: 'dashboard', zh: '资产看板', en: 'Dashboard', icon: Wallet, screen: DashboardScreen },
  { id: 'nfts', zh: '音乐 NFT', en: 'Music NFTs', icon: Play, screen: NftsScreen },
  { id: 'staking', zh: '质押挖矿', en: 'Staking Yields', icon: Layers, screen: StakingScreen },
  { id: 'governance', zh: '社区治理', en: 'Governance', icon: Vote, screen: GovernanceScreen },
  { id: 'bridge', zh: '双链跨链桥', en: 'BSC Bridge', icon: RefreshCw, screen: BridgeScreen },
  { id: 'faucet', zh: '空投及水龙头', en: 'Faucet & Airdrops', icon: Award, screen: FaucetScreen },
  { id: 'settings', zh: '系统设置', en: 'Settings', icon: Settings, screen: SettingsScreen },
];
