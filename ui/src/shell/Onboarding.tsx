import { Check, Key, LockOpen, ShieldCheck, Sparkles, TriangleAlert } from 'lucide-react';
import type { CSSProperties } from 'react';
import { createWallet, generatePhrase, importWallet, unlock } from './onboarding';
import { update, useShell, useT, type ShellState } from './store';

const label: CSSProperties = { display: 'block', fontSize: 13, color: 'var(--text-secondary)', margin: '14px 0 6px' };
const fullButton: CSSProperties = { width: '100%', marginTop: 16 };

/** The password input of each view; the password itself lives in the shell state. */
function PasswordInput(props: { id: string; placeholder: string; onEnter?: () => void; style?: CSSProperties }) {
  const { password } = useShell();
  const onEnter = props.onEnter;
  return (
    <input
      id={props.id}
      className="cyber-input"
      type="password"
      style={props.style}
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
      <div
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 10,
          padding: '10px 12px',
          borderRadius: 8,
          fontSize: 13,
          background: 'hsla(var(--hue-primary), 100%, 58%, 0.08)',
          border: '1px solid hsla(var(--hue-primary), 100%, 58%, 0.25)',
        }}
      >
        <ShieldCheck size={18} className="text-emerald" />
        <span>{t('已检测到本地加密金库凭证 (wallet.json)', 'Local encrypted vault detected (wallet.json)')}</span>
      </div>
      <PasswordInput
        id="unlock-password"
        style={{ marginTop: 16 }}
        placeholder={t('请输入解密密码解锁钱包', 'Enter password to unlock')}
        onEnter={() => void unlock()}
      />
      <button id="unlock-button" className="btn-primary" style={fullButton} onClick={() => void unlock()}>
        <LockOpen size={16} />
        {t('安全解锁钱包', 'Unlock Enclave')}
      </button>
    </>
  );
}

function WelcomeView() {
  const t = useT();
  return (
    <>
      <p style={{ color: 'var(--text-secondary)', fontSize: 14, lineHeight: 1.6, margin: '0 0 18px' }}>
        {t(
          '欢迎使用 TALVEX 官方桌面客户端钱包。私钥均在本地芯片沙盒内使用 scrypt 与 AES-GCM-256 加密存储，不经过任何外部服务器。',
          'Welcome to TALVEX Official Desktop Wallet. Private keys are encrypted locally using scrypt and AES-GCM-256 inside the device enclave.',
        )}
      </p>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
        <button id="create-button" className="btn-primary" onClick={() => void generatePhrase()}>
          <Sparkles size={16} />
          {t('创建新钱包', 'Create Wallet')}
        </button>
        <button id="import-button" className="btn-secondary" onClick={() => update({ importStepShown: true })}>
          <Key size={16} />
          {t('导入已有钱包', 'Import Wallet')}
        </button>
      </div>
    </>
  );
}

function CreateView({ s }: { s: ShellState }) {
  const t = useT();
  return (
    <>
      <div className="text-amber" style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 13, fontWeight: 600 }}>
        <TriangleAlert size={16} />
        {t('请妥善抄写备份您的助记词（切勿截图或保存在云端）：', 'Backup your mnemonic phrase securely (never store on cloud):')}
      </div>
      <div
        id="generated-phrase"
        style={{
          marginTop: 10,
          padding: 14,
          borderRadius: 8,
          fontFamily: 'var(--font-mono)',
          fontSize: 14,
          lineHeight: 1.7,
          wordSpacing: 4,
          color: 'var(--accent-cyan)',
          background: 'hsla(222, 30%, 6%, 0.9)',
          border: '1px solid var(--border-subtle)',
        }}
      >
        {s.generatedPhrase}
      </div>
      <label style={label} htmlFor="create-password">
        {t('为钱包设置解密密码：', 'Set Enclave Password:')}
      </label>
      <PasswordInput id="create-password" placeholder={t('请设置本地解密密码', 'Enter decryption password')} />
      <button id="create-confirm" className="btn-primary" style={fullButton} onClick={() => void createWallet()}>
        <Check size={16} />
        {t('我已完成安全备份，创建钱包', 'Backed up, Create Wallet')}
      </button>
    </>
  );
}

function ImportView({ s }: { s: ShellState }) {
  const t = useT();
  const mnemonic = s.importTab === 'mnemonic';
  return (
    <>
      <div style={{ display: 'flex', gap: 10 }}>
        <button
          id="import-tab-mnemonic"
          className={mnemonic ? 'btn-primary' : 'btn-secondary'}
          style={{ flex: 1 }}
          onClick={() => update({ importTab: 'mnemonic' })}
        >
          {t('助记词导入', 'Mnemonic')}
        </button>
        <button
          id="import-tab-private-key"
          className={mnemonic ? 'btn-secondary' : 'btn-primary'}
          style={{ flex: 1 }}
          onClick={() => update({ importTab: 'privateKey' })}
        >
          {t('私钥导入', 'Private Key')}
        </button>
      </div>
      <label style={label} htmlFor="import-text">
        {mnemonic
          ? t('输入 12 位助记词（以空格分隔）:', 'Enter 12-word mnemonic phrase:')
          : t('输入 0x 开头的私钥十六进制字符串:', 'Enter private key (0x...):')}
      </label>
      <textarea
        id="import-text"
        className="cyber-input"
        rows={3}
        style={{ resize: 'none' }}
        placeholder={mnemonic ? 'word1 word2 word3...' : '0x...'}
        value={s.importText}
        onChange={(e) => update({ importText: e.target.value })}
      />
      <label style={label} htmlFor="import-password">
        {t('设置钱包解密密码：', 'Set Enclave Password:')}
      </label>
      <PasswordInput id="import-password" placeholder={t('设置解密密码（8位以上）', 'Set password (8+ chars)')} />
      <div style={{ display: 'flex', gap: 10, marginTop: 16 }}>
        <button id="import-back" className="btn-secondary" style={{ flex: 1 }} onClick={() => update({ importStepShown: false })}>
          {t('返回', 'Back')}
        </button>
        <button id="import-confirm" className="btn-primary" style={{ flex: 2 }} onClick={() => void importWallet()}>
          <Check size={16} />
          {t('确认导入钱包', 'Confirm Import')}
        </button>
      </div>
    </>
  );
}

/** The centred card of the views before the main layout. */
export function Onboarding() {
  const s = useShell();
  const view = s.walletExists
    ? 'unlock'
    : !s.createStepShown && !s.importStepShown
      ? 'welcome'
      : s.createStepShown
        ? 'create'
        : 'import';
  return (
    <div style={{ minHeight: '100vh', display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 24 }}>
      <div className="glow-card" data-view={view} style={{ width: 480, padding: '32px 32px 28px' }}>
        <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', marginBottom: 24 }}>
          <img
            src="/logo.png"
            alt="TALVEX Logo"
            width={64}
            height={64}
            style={{ filter: 'drop-shadow(0 0 16px rgba(255, 42, 95, 0.45))' }}
          />
          <h1 style={{ fontFamily: 'var(--font-display)', fontWeight: 900, fontSize: 24, letterSpacing: 2, margin: '14px 0 6px' }}>
            TALVEX WALLET
          </h1>
          <div style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: 12, letterSpacing: 1.5, color: 'var(--text-secondary)' }}>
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
