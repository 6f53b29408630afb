// The shell state: one instance in memory, read by every screen, changed only through the
// operations below. Nothing is saved; a reload starts again from these values.
import type { SessionSigner } from '../chain/sessionSigner';
import type { CachedTx } from './cachedTx';
import { createStore } from './createStore';
import { translate, type Language, type Params, type TextKey } from './i18n';

export type { Language } from './i18n';
export type Level = 'info' | 'success' | 'warning' | 'error' | 'quantum';
export type TabId = 'dashboard' | 'nfts' | 'staking' | 'governance' | 'bridge' | 'faucet' | 'settings';
export type ImportTab = 'mnemonic' | 'privateKey';

/** The event log's one entry: both texts are kept, so a language switch shows the other one. */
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

const entry = (level: Level, key: TextKey, params?: Params): LogEntry => ({
  level,
  zh: translate('zh', key, params),
  en: translate('en', key, params),
});

export const START_ENTRY: LogEntry = entry('info', 'log.ready');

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

const shell = createStore(initialState());

export const getState = shell.get;
export const update = shell.set;
/** Calls the listener after every change. */
export const subscribe = shell.subscribe;
/** The React view of the shell state. */
export const useShell = shell.use;

/** Replaces the event log entry with the text of `key` in both languages. */
export function post(level: Level, key: TextKey, params?: Params): void {
  update({ entry: entry(level, key, params) });
}

/** One shared flag, no counting: whoever clears it clears it for all. It only spins the Sync icon. */
export function setBusy(busy: boolean): void {
  update({ busy });
}

/** A blocking message box with one OK button. */
export function messageBox(text: string): void {
  window.alert(text);
}

/** The text of `key` in the language shown now, for message boxes and texts kept as shown. */
export function say(key: TextKey, params?: Params): string {
  return translate(getState().language, key, params);
}

/** Picks the text of the shown language: `t('dashboard.send')`. */
export type Translate = (key: TextKey, params?: Params) => string;

/** The screen's `t`, bound to the language of the shell state (re-renders when it changes). */
export function useT(): Translate {
  const { language } = useShell();
  return (key, params) => translate(language, key, params);
}
