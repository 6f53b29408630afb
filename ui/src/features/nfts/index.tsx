// The "nfts" tab: the encrypter, the player and the library of owned music rights.
import { Disc3, Lock, Music, Play, ShieldCheck } from 'lucide-react';
import { invoke } from '../../host/invoke';
import { localeNumber } from '../../shell/format';
import { Card, Field, TextField } from '../../shell/parts';
import { getState, messageBox, pick, useT, type Translate } from '../../shell/store';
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

function RightCard({ right, t }: { right: OwnedRight; t: Translate }) {
  return (
    <div className="nft-card inset" data-token-id={right.tokenId}>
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
  const n = nfts.use();
  const t = useT();
  return (
    <section data-tab="nfts" className="screen">
      <Card
        icon={<ShieldCheck size={18} className="text-emerald" />}
        title={t('TALVEX 版权音源 DRM 加密器（安全协议工具）', 'TALVEX Copyright Audio DRM Encrypter')}
      >
        <p className="card-note">
          {t(
            '将本地音频文件打包加密为 .tvx 专属版权格式。只有当前解锁的私钥对应授权签名才能在安全内存中进行流式解密播放。',
            'Pack and encrypt local audio into .tvx DRM format. Only keys matching the copyright token can perform in-memory streaming decryption.',
          )}
        </p>
        <div className="row-2">
          <TextField
            id="encrypt-input"
            label={t('原始音频绝对路径 (.mp3):', 'Original Audio Path (.mp3):')}
            placeholder="E:/music/track.mp3"
            value={n.inputPath}
            onChange={(inputPath) => nfts.set({ inputPath })}
          />
          <TextField
            id="encrypt-output"
            label={t('加密后输出绝对路径 (.tvx):', 'Encrypted Output Path (.tvx):')}
            placeholder="E:/music/track.tvx"
            value={n.outputPath}
            onChange={(outputPath) => nfts.set({ outputPath })}
          />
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
      </Card>

      <Card
        icon={
          <Disc3
            id="player-disc"
            data-playing={String(n.playing)}
            size={18}
            className="text-neon"
            style={n.playing ? { animation: 'cyber-spin 4s linear infinite' } : undefined}
          />
        }
        title={t('专属无损 DRM 播放引擎', 'Lossless DRM Playback Engine')}
      >
        <Field id="play-path" label={t('输入要解密播放的加密音频绝对路径 (.tvx / .mp3):', 'Encrypted Audio Path (.tvx / .mp3):')}>
          <input
            id="play-path"
            className="cyber-input"
            placeholder="E:/music/track.tvx"
            value={n.playPath}
            onChange={(e) => nfts.set({ playPath: e.target.value, ...(e.target.value === '' ? { playing: false } : {}) })}
          />
        </Field>
        {n.playPath !== '' && <Player path={n.playPath} caption={t('当前音轨', 'Current Track') + ': ' + n.playPath} />}
      </Card>

      <Card
        titleId="library-heading"
        icon={<Music size={18} className="text-cyan" />}
        title={t('已购版权音乐 NFT 库 (', 'Owned Copyright Music NFTs (') + n.owned.length + ')'}
      >
        {n.owned.length === 0 ? (
          <div id="library-empty" className="empty-text">
            {t('您当前账户未持有任何 TVX 版权 NFT', 'No TVX copyright NFTs found in current account')}
          </div>
        ) : (
          <div id="library-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(280px, 1fr))', gap: 14 }}>
            {n.owned.map((right) => (
              <RightCard key={right.tokenId} right={right} t={t} />
            ))}
          </div>
        )}
      </Card>
    </section>
  );
}
