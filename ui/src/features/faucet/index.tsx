// The "faucet" tab: the one-time gas drip and the crowdfund / airdrop claims.
import { Award, Check, CircleCheck, ShieldCheck } from 'lucide-react';
import type { CSSProperties } from 'react';
import { followUps } from '../../shell/followUps';
import { getState, messageBox, pick, useShell } from '../../shell/store';
import { registerTabLoader } from '../../shell/tabLoaders';
import { claimDrip, claimStatus, claimTokens } from './requests';
import { faucet } from './state';

registerTabLoader('faucet', ({ address }) => claimStatus(address));
followUps.faucetClaimStatus = (address) => void claimStatus(address);

function submitClaim(): void {
  const { email, orderId } = faucet.get();
  const { language, address } = getState();
  const trimmed = email.trim();
  if (trimmed === '') {
    messageBox(pick(language, '请输入您的邮箱地址！', 'Please enter your email address!'));
    return;
  }
  void claimTokens(address, trimmed, orderId.trim());
}

const card: CSSProperties = { padding: 22 };
const heading: CSSProperties = { display: 'flex', alignItems: 'center', gap: 10, margin: '0 0 10px', fontSize: 17 };
const paragraph: CSSProperties = { fontSize: 14, color: 'var(--text-secondary)', lineHeight: 1.6, margin: '0 0 16px' };
const label: CSSProperties = { display: 'block', fontSize: 13, color: 'var(--text-secondary)', margin: '12px 0 6px' };

export function FaucetScreen() {
  const s = useShell();
  const f = faucet.use();
  const t = (zh: string, en: string) => pick(s.language, zh, en);
  return (
    <section data-tab="faucet">
      <div
        style={{
          padding: 22,
          marginBottom: 20,
          borderRadius: 12,
          background: 'hsla(var(--hue-primary), 100%, 58%, 0.08)',
          border: '1px solid hsla(var(--hue-primary), 100%, 58%, 0.25)',
        }}
      >
        <h3 style={{ ...heading, fontSize: 18 }}>
          <Award size={22} className="text-neon" />
          {t('TALVEX 官方空投与 Gas 水龙头', 'TALVEX Official Airdrop & Gas Faucet')}
        </h3>
        <p style={{ ...paragraph, margin: 0 }}>
          {t(
            '为了支持用户启动 TALVEX 极速区块链体验，官方设立了一站式资金领取与兑现入口。新地址在完成钱包初始化后即可在此一键认领 10 gTVX (Gas) 初始 Gas 资金（每个地址限领一次）。早期众筹与空投购买的用户输入交易订单和绑定邮箱后，系统将自动核对并划转至当前钱包地址。',
            'To support users on TALVEX high-speed network, this claim portal provides instant bootstrapping. New addresses can claim 10 gTVX (Gas) onboarding Gas funds (once per address). Crowdfunding and airdrop participants can enter their order details to reconcile token balances directly.',
          )}
        </p>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', gap: 20 }}>
        <div className="glow-card" style={card}>
          <h3 style={heading}>
            <ShieldCheck size={20} className="text-emerald" />
            {t('Onboarding Gas 认领', 'Onboarding Gas Claim')}
          </h3>
          <p style={paragraph}>
            {t(
              '主网转账、NFT 播放、质押或提现等所有链上交互均需要极微量 gTVX 作为 Gas 费。新钱包可申请 Drip 注入以零摩擦启动！',
              'All chain interactions require a micro-amount of gTVX as Gas. New wallets can claim a Drip injection to bootstrap friction-free!',
            )}
          </p>
          <div
            style={{
              padding: 16,
              borderRadius: 10,
              marginBottom: 16,
              background: 'hsla(222, 30%, 6%, 0.85)',
              border: '1px solid var(--border-subtle)',
            }}
          >
            <div style={{ fontSize: 13, color: 'var(--text-secondary)', marginBottom: 6 }}>
              {t('可申领的 Drip 额度', 'Available Drip Allocation')}
            </div>
            <div className="text-cyan" style={{ fontFamily: 'var(--font-display)', fontSize: 24, fontWeight: 700 }}>
              10.0 <span style={{ fontSize: 14 }}>gTVX</span>
            </div>
          </div>
          {f.claimed ? (
            <button id="drip-claimed" className="btn-primary" disabled style={{ width: '100%' }}>
              <CircleCheck size={16} />
              {t('已成功领回 Onboarding gTVX (Gas) 资金', 'Onboarding gTVX (Gas) successfully claimed')}
            </button>
          ) : (
            <button id="drip-button" className="btn-primary" style={{ width: '100%' }} onClick={() => void claimDrip(getState().address)}>
              {f.dripInFlight ? t('正在极速注入 Drip...', 'Injecting Drip...') : t('立即领 10 gTVX (Gas)', 'Claim 10 gTVX (Gas)')}
            </button>
          )}
        </div>
        <div className="glow-card" style={card}>
          <h3 style={heading}>
            <Award size={20} className="text-neon" />
            {t('众筹及空投代币兑付', 'Crowdfunding & Airdrop Claims')}
          </h3>
          <p style={paragraph}>
            {t(
              '如果您在网页端购买或获得了 TVX 申购额度，请输入支付时绑定的电子邮箱与 Order ID 认领。智能合约将进行密签核验并将代币划转入当前钱包。',
              'If you purchased TVX allocations, enter your registered email and Order ID. Cryptographic verification will distribute tokens directly to your active address.',
            )}
          </p>
          <label style={label} htmlFor="claim-email">
            {t('购买时绑定的电子邮箱:', 'Registered Email Address:')}
          </label>
          <input
            id="claim-email"
            className="cyber-input"
            placeholder="you@example.com"
            value={f.email}
            onChange={(e) => faucet.set({ email: e.target.value })}
          />
          <label style={label} htmlFor="claim-order">
            {t('众筹账单 Order ID (选填):', 'Crowdfund Order ID (Optional):')}
          </label>
          <input
            id="claim-order"
            className="cyber-input"
            placeholder="ORD-..."
            value={f.orderId}
            onChange={(e) => faucet.set({ orderId: e.target.value })}
          />
          <button id="claim-button" className="btn-primary" style={{ width: '100%', marginTop: 18 }} onClick={submitClaim}>
            <Check size={16} />
            {f.claimInFlight
              ? t('正在校验密签并分发划转...', 'Verifying signature and distributing...')
              : t('提交兑现校验并认领', 'Submit & Claim Tokens')}
          </button>
        </div>
      </div>
    </section>
  );
}
