// The "settings" tab: the update channel, the about block and the backup of the vault text.
// It changes no setting; its own state is only whether the vault text is revealed, which starts
// hidden every time the tab is entered (the screen is mounted anew) and goes when it is left.
import { CloudDownload, Eye, Info, RefreshCw, ShieldCheck } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { APP_VERSION } from '../../config';
import { Card } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { checkForUpdates, openUpdateWindow } from '../../update/hooks';
import { MANIFEST_URLS } from '../../update/manifest';
import { useUpdateState } from '../../update/state';

function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

/** The hosts of the two update manifest endpoints. */
export const ENDPOINT_HOSTS = MANIFEST_URLS.map(hostOf).join(' / ');

export const BRAND = 'TALVEX Foundation';
export const DEVELOPER = 'Meridian Ledgerworks Pte. Ltd. (Singapore)';

/** One line of a settings card: what, on the left, and its value on the right. */
function Row(props: { label: string; children: ReactNode }) {
  return (
    <div className="settings-row">
      <span className="settings-label">{props.label}</span>
      {props.children}
    </div>
  );
}

export function SettingsScreen() {
  const { vaultText } = useShell();
  const { info, checking } = useUpdateState();
  const [revealed, setRevealed] = useState(false);
  const t = useT();
  const available = info?.updateAvailable === true;

  return (
    <section data-tab="settings" className="screen">
      <Card
        id="settings-update"
        icon={<CloudDownload size={18} className="text-cyan" />}
        title={
          <>
            {t('云端自动更新与分发通道', 'Cloud Auto-Update & Distribution Channel')}
            <span className="status-pill online" style={{ marginLeft: 'auto', fontFamily: 'var(--font-body)', letterSpacing: 0.3 }}>
              <span className="radar-beacon" />
              Edge CDN Active
            </span>
          </>
        }
      >
        <Row label={t('当前安装版本', 'Current Client Version')}>
          <span id="settings-current" className="mono">
            v{APP_VERSION}
          </span>
        </Row>
        <Row label={t('云端最新版本', 'Cloud Target Version')}>
          <span id="settings-target" className={'mono ' + (available ? 'text-neon' : 'text-emerald')}>
            v{info?.latestVersion ?? APP_VERSION}
          </span>
        </Row>
        <Row label={t('云更新遥测端点', 'Telemetry Endpoints')}>
          <span id="settings-endpoints" className="mono" style={{ fontSize: 12 }}>
            {ENDPOINT_HOSTS}
          </span>
        </Row>
        <div style={{ display: 'flex', gap: 12, marginTop: 16 }}>
          <button id="settings-check" className="btn-secondary" disabled={checking} onClick={() => void checkForUpdates()}>
            <RefreshCw size={15} className={checking ? 'spin-animation' : undefined} />
            {t('立即检查云端更新', 'Check Updates Now')}
          </button>
          {available && (
            <button id="settings-open-update" className="btn-primary" onClick={openUpdateWindow}>
              <CloudDownload size={15} />
              {t('查看更新履历并安装', 'View Changelog & Install')}
            </button>
          )}
        </div>
      </Card>

      <Card id="settings-about" icon={<Info size={18} className="text-cyan" />} title={t('官方版本与企业信息', 'Official Version & Corporate Info')}>
        <Row label={t('版本号', 'Version')}>
          <span id="settings-version" className="mono text-neon">
            v{APP_VERSION} (Official Release)
          </span>
        </Row>
        <Row label={t('所属品牌公司', 'Brand Owner')}>
          <span>{BRAND}</span>
        </Row>
        <Row label={t('开发商信息', 'Developer')}>
          <span>{DEVELOPER}</span>
        </Row>
        <p style={{ marginTop: 14, fontSize: 13, lineHeight: 1.7, color: 'var(--text-secondary)' }}>
          {t(
            'TALVEX Treasury Terminal 是一款高端去中心化数字资产终端，由 ' +
              BRAND +
              ' 设计，核心协议与解密引擎由 ' +
              DEVELOPER +
              ' 开发。它为数字音频资产、版权 NFT 播放、质押、跨链桥与社区治理提供安全保障。',
            'TALVEX Treasury Terminal is a premium decentralised digital-asset terminal designed by ' +
              BRAND +
              ', with its core protocol and decryption engine developed by ' +
              DEVELOPER +
              '. It secures digital audio assets, copyright NFT playback, staking, bridging and governance.',
          )}
        </p>
      </Card>

      <Card id="settings-security" title={t('钱包安全与密钥隔离', 'Security & Key Isolation')}>
        <div className="field-label" style={{ marginBottom: 8 }}>
          {t('助记词密匙备份:', 'Mnemonic Backup Phrase:')}
        </div>
        {revealed ? (
          <div
            id="settings-phrase"
            className="mono phrase-box"
            style={{ wordBreak: 'break-all', overflowWrap: 'anywhere' }}
          >
            {vaultText}
          </div>
        ) : (
          <div
            id="settings-phrase-masked"
            className="mono phrase-box"
            style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}
          >
            <span style={{ color: 'var(--text-secondary)', letterSpacing: 2 }}>•••• •••• •••• •••• •••• ••••</span>
            <button id="settings-reveal" className="btn-secondary" style={{ fontSize: 12, padding: '6px 12px' }} onClick={() => setRevealed(true)}>
              <Eye size={14} />
              {t('显示', 'Reveal')}
            </button>
          </div>
        )}
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 12, fontSize: 12 }} className="text-cyan">
          <ShieldCheck size={14} />
          {t(
            '私钥均使用 scrypt 密钥拉伸算法并采用 AES-GCM-256 安全沙盒隔离存储在本地磁盘中。',
            'All private keys are locally isolated and encrypted using scrypt and AES-GCM-256.',
          )}
        </div>
      </Card>
    </section>
  );
}
