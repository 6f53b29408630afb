// The "settings" tab: the update channel, the about block and the backup of the vault text.
// It changes no setting; its own state is only whether the vault text is revealed, which starts
// hidden every time the tab is entered (the screen is mounted anew) and goes when it is left.
import { CloudDownload, Eye, Info, RefreshCw, ShieldCheck } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { APP_VERSION } from '../../config';
import { Card } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { checkForUpdates, openUpdateWindow } from '../../update/flow';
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
            {t('settings.channelTitle')}
            <span className="status-pill online title-pill">
              <span className="radar-beacon" />
              Edge CDN Active
            </span>
          </>
        }
      >
        <Row label={t('settings.currentVersion')}>
          <span id="settings-current" className="mono">
            v{APP_VERSION}
          </span>
        </Row>
        <Row label={t('update.targetVersion')}>
          <span id="settings-target" className={'mono ' + (available ? 'text-neon' : 'text-emerald')}>
            v{info?.latestVersion ?? APP_VERSION}
          </span>
        </Row>
        <Row label={t('settings.endpoints')}>
          <span id="settings-endpoints" className="mono small">
            {ENDPOINT_HOSTS}
          </span>
        </Row>
        <div className="action-row">
          <button id="settings-check" className="btn-secondary" disabled={checking} onClick={() => void checkForUpdates()}>
            <RefreshCw size={15} className={checking ? 'spin-animation' : undefined} />
            {t('settings.checkNow')}
          </button>
          {available && (
            <button id="settings-open-update" className="btn-primary" onClick={openUpdateWindow}>
              <CloudDownload size={15} />
              {t('settings.openUpdate')}
            </button>
          )}
        </div>
      </Card>

      <Card id="settings-about" icon={<Info size={18} className="text-cyan" />} title={t('settings.aboutTitle')}>
        <Row label={t('settings.version')}>
          <span id="settings-version" className="mono text-neon">
            v{APP_VERSION} (Official Release)
          </span>
        </Row>
        <Row label={t('settings.brand')}>
          <span>{BRAND}</span>
        </Row>
        <Row label={t('settings.developer')}>
          <span>{DEVELOPER}</span>
        </Row>
        <p className="about-text">{t('settings.about', { brand: BRAND, developer: DEVELOPER })}</p>
      </Card>

      <Card id="settings-security" title={t('settings.securityTitle')}>
        <div className="field-label phrase-label">{t('settings.phraseLabel')}</div>
        {revealed ? (
          <div id="settings-phrase" className="mono phrase-box phrase-shown">
            {vaultText}
          </div>
        ) : (
          <div id="settings-phrase-masked" className="mono phrase-box phrase-masked">
            <span className="phrase-dots">•••• •••• •••• •••• •••• ••••</span>
            <button id="settings-reveal" className="btn-secondary btn-small" onClick={() => setRevealed(true)}>
              <Eye size={14} />
              {t('settings.reveal')}
            </button>
          </div>
        )}
        <div className="key-note text-cyan">
          <ShieldCheck size={14} />
          {t('settings.keysNote')}
        </div>
      </Card>
    </section>
  );
}
