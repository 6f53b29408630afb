// The centred card of the views before the main layout: unlock, welcome, create and import.
import { Check, Key, LockOpen, ShieldCheck, Sparkles, TriangleAlert } from 'lucide-react';
import type { TextKey } from '../../shell/i18n';
import { update, useShell, useT, type ImportTab, type ShellState } from '../../shell/store';
import { LanguageSwitch } from '../LanguageSwitch';
import { createWallet, generatePhrase, importWallet, unlock } from './flow';

/** The password input of each view; the password itself lives in the shell state. */
function PasswordInput(props: { id: string; placeholder: string; onEnter?: () => void }) {
  const { password } = useShell();
  const onEnter = props.onEnter;
  return (
    <input
      id={props.id}
      className="cyber-input"
      type="password"
      placeholder={props.placeholder}
      value={password}
      onChange={(e) => update({ password: e.target.value })}
      onKeyDown={onEnter && ((e) => e.key === 'Enter' && onEnter())}
    />
  );
}

function UnlockView() {
  const t = useT();
  return (
    <>
      <div className="vault-banner">
        <ShieldCheck size={18} className="text-emerald" />
        <span>{t('unlock.banner')}</span>
      </div>
      <PasswordInput id="unlock-password" placeholder={t('unlock.placeholder')} onEnter={() => void unlock()} />
      <button id="unlock-button" className="btn-primary btn-full" onClick={() => void unlock()}>
        <LockOpen size={16} />
        {t('unlock.button')}
      </button>
    </>
  );
}

function WelcomeView() {
  const t = useT();
  return (
    <>
      <p className="card-note welcome-text">{t('welcome.text')}</p>
      <div className="button-stack">
        <button id="create-button" className="btn-primary" onClick={() => void generatePhrase()}>
          <Sparkles size={16} />
          {t('welcome.create')}
        </button>
        <button id="import-button" className="btn-secondary" onClick={() => update({ importStepShown: true })}>
          <Key size={16} />
          {t('welcome.import')}
        </button>
      </div>
    </>
  );
}

function CreateView({ s }: { s: ShellState }) {
  const t = useT();
  return (
    <>
      <div className="phrase-warning text-amber">
        <TriangleAlert size={16} />
        {t('create.warning')}
      </div>
      <div id="generated-phrase" className="generated-phrase">
        {s.generatedPhrase}
      </div>
      <label className="onboarding-label" htmlFor="create-password">
        {t('create.passwordLabel')}
      </label>
      <PasswordInput id="create-password" placeholder={t('create.passwordPlaceholder')} />
      <button id="create-confirm" className="btn-primary btn-full" onClick={() => void createWallet()}>
        <Check size={16} />
        {t('create.confirm')}
      </button>
    </>
  );
}

const IMPORT_TABS: readonly { tab: ImportTab; id: string; label: TextKey }[] = [
  { tab: 'mnemonic', id: 'import-tab-mnemonic', label: 'import.tabMnemonic' },
  { tab: 'privateKey', id: 'import-tab-private-key', label: 'import.tabPrivateKey' },
];

function ImportView({ s }: { s: ShellState }) {
  const t = useT();
  const mnemonic = s.importTab === 'mnemonic';
  return (
    <>
      <div className="button-row">
        {IMPORT_TABS.map(({ tab, id, label }) => (
          <button
            key={tab}
            id={id}
            className={(s.importTab === tab ? 'btn-primary' : 'btn-secondary') + ' grow-1'}
            onClick={() => update({ importTab: tab })}
          >
            {t(label)}
          </button>
        ))}
      </div>
      <label className="onboarding-label" htmlFor="import-text">
        {mnemonic ? t('import.labelMnemonic') : t('import.labelPrivateKey')}
      </label>
      <textarea
        id="import-text"
        className="cyber-input import-text"
        rows={3}
        placeholder={mnemonic ? 'word1 word2 word3...' : '0x...'}
        value={s.importText}
        onChange={(e) => update({ importText: e.target.value })}
      />
      <label className="onboarding-label" htmlFor="import-password">
        {t('import.passwordLabel')}
      </label>
      <PasswordInput id="import-password" placeholder={t('import.passwordPlaceholder')} />
      <div className="button-row spaced">
        <button id="import-back" className="btn-secondary grow-1" onClick={() => update({ importStepShown: false })}>
          {t('import.back')}
        </button>
        <button id="import-confirm" className="btn-primary grow-2" onClick={() => void importWallet()}>
          <Check size={16} />
          {t('import.confirm')}
        </button>
      </div>
    </>
  );
}

/** The card's view by the first rule that holds. */
function viewOf(s: ShellState): 'unlock' | 'welcome' | 'create' | 'import' {
  if (s.walletExists) return 'unlock';
  if (!s.createStepShown && !s.importStepShown) return 'welcome';
  return s.createStepShown ? 'create' : 'import';
}

export function Onboarding() {
  const s = useShell();
  const view = viewOf(s);
  return (
    <div className="onboarding">
      <div className="glow-card onboarding-card" data-view={view}>
        <div className="onboarding-language">
          <LanguageSwitch />
        </div>
        <div className="onboarding-head">
          <img className="onboarding-logo" src="/logo.png" alt="TALVEX Logo" width={64} height={64} />
          <h1 className="onboarding-title">TALVEX WALLET</h1>
          <div className="beacon-line">
            <span className="radar-beacon" />
            L1 CONSENSUS ENCLAVE
          </div>
        </div>
        {view === 'unlock' && <UnlockView />}
        {view === 'welcome' && <WelcomeView />}
        {view === 'create' && <CreateView s={s} />}
        {view === 'import' && <ImportView s={s} />}
      </div>
    </div>
  );
}
