// The shell state: one instance in memory, read by every screen, changed only through the
// operations below. Nothing is saved; a reload starts again from these values.
import { useSyncExternalStore } from 'react';
import type { SessionSigner } from '../chain/sessionSigner';
import type { CachedTx } from './cachedTx';

export type Language = 'zh' | 'en';
export type Level = 'info' | 'success' | 'warning' | 'error' | 'quantum';
export type TabId = 'dashboard' | 'nfts' | 'staking' | 'governance' | 'bridge' | 'faucet' | 'settings';
export type ImportTab = 'mnemonic' | 'privateKey';

export interface LogEntry {
  readonly level: Level | string;
  readonly zh: string;
  readonly en: string;
}

export interface ShellState {
  walletExists: boolean;
  unlocked: boolean;
  vaultText: string;
  password: string;
  address: string;
  signer: SessionSigner | null;
  language: Language;
  copied: boolean;
  createStepShown: boolean;
  importStepShown: boolean;
  generatedPhrase: string;
  importTab: ImportTab;
  importText: string;
  busy: boolean;
  entry: LogEntry;
  activeTab: TabId;
  // Balance state of the data refresh: decimal texts, "0.0" until first read.
  nativeBalance: string;
  tokenBalance: string;
  mirrorBalance: string;
  /** As get_cached_transactions gave it, newest first. */
  history: readonly CachedTx[];
}

export const START_ENTRY: LogEntry = {
  level: 'info',
  zh: '系统引擎就绪，等待指令',
  en: 'System engine active, waiting for operations',
};

export const initialState = (): ShellState => ({
  walletExists: false,
  unlocked: false,
  vaultText: '',
  password: '',
  address: '',
  signer: null,
  language: 'zh',
  copied: false,
  createStepShown: false,
  importStepShown: false,
  generatedPhrase: '',
  importTab: 'mnemonic',
  importText: '',
  busy: false,
  entry: START_ENTRY,
  activeTab: 'dashboard',
  nativeBalance: '0.0',
  tokenBalance: '0.0',
  mirrorBalance: '0.0',
  history: [],
});

let state = initialState();
const listeners = new Set<() => void>();

export function getState(): ShellState {
  return state;
}

export function update(change: Partial<ShellState>): void {
  state = { ...state, ...change };
  for (const listener of listeners) listener();
}

/** Calls the listener after every change. */
export function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The React view of the shell state. */
export function useShell(): ShellState {
  return useSyncExternalStore(subscribe, getState);
}

/** Replaces the event log entry; both texts are kept so a language switch shows the other one. */
export function post(level: Level, zh: string, en: string): void {
  update({ entry: { level, zh, en } });
}

/** One shared flag, no counting: whoever clears it clears it for all. It only spins the Sync icon. */
export function setBusy(busy: boolean): void {
  update({ busy });
}

/** A blocking message box with one OK button. */
export function messageBox(text: string): void {
  window.alert(text);
}

/** The text of the current language. */
export function pick(language: Language, zh: string, en: string): string {
  return language === 'zh' ? zh : en;
}

/** Picks the text of the shown language: `t('中文', 'English')`. */
export type Translate = (zh: string, en: string) => string;

/** The screen's `t`, bound to the language of the shell state (re-renders when it changes). */
export function useT(): Translate {
  const { language } = useShell();
  return (zh, en) => pick(language, zh, en);
}
