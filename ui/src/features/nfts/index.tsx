// The "nfts" tab: the encrypter, the player and the library of owned music rights.
import { Disc3, Lock, Music, Play, ShieldCheck } from 'lucide-react';
import type { CSSProperties } from 'react';
import { invoke } from '../../host/invoke';
import { localeNumber } from '../../shell/format';
import { getState, messageBox, pick, useShell } from '../../shell/store';
import { registerTabLoader } from '../../shell/tabLoaders';
import { Player } from './Player';
import { ownershipScan, type OwnedRight } from './scan';
import { nfts } from './state';

registerTabLoader('nfts', async ({ provider, address }) => {
  let owned: OwnedRight[];
  try {
    owned = await ownershipScan(await provider(), address);
  } catch (error) {
    console.error('NFT fetch failed:', error);
    owned = [];
  }
  nfts.set({ owned });
});

const say = (zh: string, en: string) => pick(getState().language, zh, en);
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export async function encrypt(): Promise<void> {
  const { inputPath, outputPath } = nfts.get();
  if (inputPath === '' || outputPath === '') return;
  nfts.set({ encryptStatus: say('正在执行 DRM 算法加密...', 'Executing DRM encryption...') });
  try {
    await invoke('encrypt_audio', { inputPath, outputPath });
    nfts.set({ encryptStatus: say('加密成功！文件已保存至输出路径。', 'Encryption success! File saved.') });
  } catch (e) {
    nfts.set({ encryptStatus: say('加密失败: ', 'Encryption failed: ') + message(e) });
  }
}

/** "0x" and six more characters, "...", then the last eight of a 42-character address. */
export const shortCreator = (address: string) => address.slice(0, 8) + '...' + address.slice(34);

const heading: CSSProperties = { display: 'flex', alignItems: 'center', gap: 10, margin: '0 0 12px', fontSize: 17, fontWeight: 700 };
const label: CSSProperties = { display: 'block', fontSize: 13, color: 'var(--text-secondary)', marginBottom: 6 };
const card: CSSProperties = { padding: 22, marginBottom: 20 };

function RightCard({ right, t }: { right: OwnedRight; t: (zh: string, en: string) => string }) {
  return (
    <div
      className="nft-card"
      data-token-id={right.tokenId}
      style={{ padding: 16, borderRadius: 10, background: 'hsla(222, 30%, 6%, 0.85)', border: '1px solid var(--border-subtle)' }}
    >
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 8, marginBottom: 10 }}>
        <span className="nft-title" style={{ fontWeight: 700, fontSize: 15 }}>
          {'#' + right.tokenId + ' ' + right.title}
        </span>
        <span className="status-pill cyan">{right.style}</span>
      </div>
      <div style={{ fontSize: 13, color: 'var(--text-secondary)', lineHeight: 1.7 }}>
        <div className="nft-creator" style={{ fontFamily: 'var(--font-mono)' }}>
          {t('创作者: ', 'Creator: ') + shortCreator(right.originalCreator)}
        </div>
        <div className="nft-price">{t('售价: ', 'Price: ') + localeNumber(right.priceTVX) + ' TVX'}</div>
        <div className="nft-minted">{t('铸造时间: ', 'Minted: ') + right.mintedAt}</div>
      </div>
      <button
        className="btn-secondary nft-load"
        style={{ marginTop: 12, width: '100%', justifyContent: 'center' }}
        onClick={() =>
          messageBox(
            say(
              'NFT #' + right.tokenId + ' 歌曲已关联版权签名。请输入本地该歌曲的加密缓存文件进行播放。',
              'NFT #' + right.tokenId + ' verified. Enter file path to play.',
            ),
          )
        }
      >
        <Play size={15} />
        {t('校验并载入音轨', 'Verify & Load Track')}
      </button>
    </div>
  );
}

export function NftsScreen() {
  const s = useShell();
  const n = nfts.use();
  const t = (zh: string, en: string) => pick(s.language, zh, en);
  return (
    <section data-tab="nfts">
      <div className="glow-card" style={card}>
        <h3 style={heading}>
          <ShieldCheck size={20} className="text-emerald" />
          {t('TALVEX 版权音源 DRM 加密器（安全协议工具）', 'TALVEX Copyright Audio DRM Encrypter')}
        </h3>
        <p style={{ fontSize: 14, color: 'var(--text-secondary)', lineHeight: 1.6, margin: '0 0 16px' }}>
          {t(
            '将本地音频文件打包加密为 .tvx 专属版权格式。只有当前解锁的私钥对应授权签名才能在安全内存中进行流式解密播放。',
            'Pack and encrypt local audio into .tvx DRM format. Only keys matching the copyright token can perform in-memory streaming decryption.',
          )}
        </p>
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 14 }}>
          <div>
            <label style={label} htmlFor="encrypt-input">
              {t('原始音频绝对路径 (.mp3):', 'Original Audio Path (.mp3):')}
            </label>
            <input
              id="encrypt-input"
              className="cyber-input"
              placeholder="E:/music/track.mp3"
              value={n.inputPath}
              onChange={(e) => nfts.set({ inputPath: e.target.value })}
            />
          </div>
          <div>
            <label style={label} htmlFor="encrypt-output">
              {t('加密后输出绝对路径 (.tvx):', 'Encrypted Output Path (.tvx):')}
            </label>
            <input
              id="encrypt-output"
              className="cyber-input"
              placeholder="E:/music/track.tvx"
              value={n.outputPath}
              onChange={(e) => nfts.set({ outputPath: e.target.value })}
            />
          </div>
        </div>
        <div style={{ display: 'flex', alignItems: 'center', gap: 14, marginTop: 16, flexWrap: 'wrap' }}>
          <button id="encrypt-button" className="btn-primary" onClick={() => void encrypt()}>
            <Lock size={16} />
            {t('执行 DRM 算法加密', 'Execute DRM Encryption')}
          </button>
          <span id="encrypt-status" style={{ fontSize: 13, color: 'var(--accent-cyan)', wordBreak: 'break-all' }}>
            {n.encryptStatus}
          </span>
        </div>
      </div>

      <div className="glow-card" style={card}>
        <h3 style={heading}>
          <Disc3
            id="player-disc"
            data-playing={String(n.playing)}
            size={20}
            className="text-neon"
            style={n.playing ? { animation: 'cyber-spin 4s linear infinite' } : undefined}
          />
          {t('专属无损 DRM 播放引擎', 'Lossless DRM Playback Engine')}
        </h3>
        <label style={label} htmlFor="play-path">
          {t('输入要解密播放的加密音频绝对路径 (.tvx / .mp3):', 'Encrypted Audio Path (.tvx / .mp3):')}
        </label>
        <input
          id="play-path"
          className="cyber-input"
          placeholder="E:/music/track.tvx"
          value={n.playPath}
          onChange={(e) => nfts.set({ playPath: e.target.value, ...(e.target.value === '' ? { playing: false } : {}) })}
        />
        {n.playPath !== '' && <Player path={n.playPath} caption={t('当前音轨', 'Current Track') + ': ' + n.playPath} />}
      </div>

      <div className="glow-card" style={card}>
        <h3 style={heading} id="library-heading">
          <Music size={20} className="text-cyan" />
          {t('已购版权音乐 NFT 库 (', 'Owned Copyright Music NFTs (') + n.owned.length + ')'}
        </h3>
        {n.owned.length === 0 ? (
          <div id="library-empty" style={{ textAlign: 'center', padding: '26px 0', color: 'var(--text-secondary)', fontSize: 14 }}>
            {t('您当前账户未持有任何 TVX 版权 NFT', 'No TVX copyright NFTs found in current account')}
          </div>
        ) : (
          <div id="library-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(280px, 1fr))', gap: 14 }}>
            {n.owned.map((right) => (
              <RightCard key={right.tokenId} right={right} t={t} />
            ))}
          </div>
        )}
      </div>
    </section>
  );
}
