// The "nfts" tab: the encrypter, the player and the library of owned music rights.
import { Disc3, Lock, Music, Play, ShieldCheck } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { Card, Field, TextField } from '../../shell/parts';
import { messageBox, say, useT, type Translate } from '../../shell/store';
import { encrypt } from './flow';
import { Player } from './Player';
import type { OwnedRight } from './scan';
import { nfts } from './state';

/** "0x" and six more characters, "...", then the last eight of a 42-character address. */
export const shortCreator = (address: string) => address.slice(0, 8) + '...' + address.slice(34);

function RightCard({ right, t }: { right: OwnedRight; t: Translate }) {
  return (
    <div className="nft-card inset" data-token-id={right.tokenId}>
      <div className="nft-head">
        <span className="nft-title">{'#' + right.tokenId + ' ' + right.title}</span>
        <span className="status-pill cyan">{right.style}</span>
      </div>
      <div className="nft-facts">
        <div className="nft-creator mono">{t('nfts.creator', { address: shortCreator(right.originalCreator) })}</div>
        <div className="nft-price">{t('nfts.price', { amount: localeNumber(right.priceTVX) })}</div>
        <div className="nft-minted">{t('nfts.minted', { time: right.mintedAt })}</div>
      </div>
      <button className="btn-secondary nft-load" onClick={() => messageBox(say('nfts.verified', { id: right.tokenId }))}>
        <Play size={15} />
        {t('nfts.load')}
      </button>
    </div>
  );
}

export function NftsScreen() {
  const n = nfts.use();
  const t = useT();
  return (
    <section data-tab="nfts" className="screen">
      <Card icon={<ShieldCheck size={18} className="text-emerald" />} title={t('nfts.encrypterTitle')}>
        <p className="card-note">{t('nfts.encrypterNote')}</p>
        <div className="row-2">
          <TextField
            id="encrypt-input"
            label={t('nfts.input')}
            placeholder="E:/music/track.mp3"
            value={n.inputPath}
            onChange={(inputPath) => nfts.set({ inputPath })}
          />
          <TextField
            id="encrypt-output"
            label={t('nfts.output')}
            placeholder="E:/music/track.tvx"
            value={n.outputPath}
            onChange={(outputPath) => nfts.set({ outputPath })}
          />
        </div>
        <div className="action-row">
          <button id="encrypt-button" className="btn-primary" onClick={() => void encrypt()}>
            <Lock size={16} />
            {t('nfts.encrypt')}
          </button>
          <span id="encrypt-status" className="status-line">
            {n.encryptStatus}
          </span>
        </div>
      </Card>

      <Card
        icon={
          <Disc3
            id="player-disc"
            data-playing={String(n.playing)}
            size={18}
            className={'text-neon' + (n.playing ? ' disc-spin' : '')}
          />
        }
        title={t('nfts.playerTitle')}
      >
        <Field id="play-path" label={t('nfts.playPath')}>
          <input
            id="play-path"
            className="cyber-input"
            placeholder="E:/music/track.tvx"
            value={n.playPath}
            onChange={(e) => nfts.set({ playPath: e.target.value, ...(e.target.value === '' ? { playing: false } : {}) })}
          />
        </Field>
        {n.playPath !== '' && <Player path={n.playPath} caption={t('nfts.currentTrack', { path: n.playPath })} />}
      </Card>

      <Card titleId="library-heading" icon={<Music size={18} className="text-cyan" />} title={t('nfts.library', { count: n.owned.length })}>
        {n.owned.length === 0 ? (
          <div id="library-empty" className="empty-text">
            {t('nfts.libraryEmpty')}
          </div>
        ) : (
          <div id="library-grid" className="nft-grid">
            {n.owned.map((right) => (
              <RightCard key={right.tokenId} right={right} t={t} />
            ))}
          </div>
        )}
      </Card>
    </section>
  );
}
