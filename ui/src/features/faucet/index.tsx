// The "faucet" tab: the one-time gas drip and the crowdfund / airdrop claims.
import { Award, Check, CircleCheck, ShieldCheck } from 'lucide-react';
import { followUps } from '../../shell/followUps';
import { Card, Inset, TextField } from '../../shell/parts';
import { getState, messageBox, pick, useT } from '../../shell/store';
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

export function FaucetScreen() {
  const f = faucet.use();
  const t = useT();
  return (
    <section data-tab="faucet" className="screen">
      <div className="banner">
        <h3 className="card-title">
          <Award size={20} className="text-neon" />
          {t('TALVEX 官方空投与 Gas 水龙头', 'TALVEX Official Airdrop & Gas Faucet')}
        </h3>
        <p className="card-note" style={{ margin: 0 }}>
          {t(
            '为了支持用户启动 TALVEX 极速区块链体验，官方设立了一站式资金领取与兑现入口。新地址在完成钱包初始化后即可在此一键认领 10 gTVX (Gas) 初始 Gas 资金（每个地址限领一次）。早期众筹与空投购买的用户输入交易订单和绑定邮箱后，系统将自动核对并划转至当前钱包地址。',
            'To support users on TALVEX high-speed network, this claim portal provides instant bootstrapping. New addresses can claim 10 gTVX (Gas) onboarding Gas funds (once per address). Crowdfunding and airdrop participants can enter their order details to reconcile token balances directly.',
          )}
        </p>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', gap: 20 }}>
        <Card icon={<ShieldCheck size={18} className="text-emerald" />} title={t('Onboarding Gas 认领', 'Onboarding Gas Claim')}>
          <p className="card-note">
            {t(
              '主网转账、NFT 播放、质押或提现等所有链上交互均需要极微量 gTVX 作为 Gas 费。新钱包可申请 Drip 注入以零摩擦启动！',
              'All chain interactions require a micro-amount of gTVX as Gas. New wallets can claim a Drip injection to bootstrap friction-free!',
            )}
          </p>
          <Inset caption={t('可申领的 Drip 额度', 'Available Drip Allocation')}>
            <div className="figure text-cyan" style={{ fontSize: 24 }}>
              10.0 <span style={{ fontSize: 14 }}>gTVX</span>
            </div>
          </Inset>
          {f.claimed ? (
            <button id="drip-claimed" className="btn-primary btn-block" disabled>
              <CircleCheck size={16} />
              {t('已成功领回 Onboarding gTVX (Gas) 资金', 'Onboarding gTVX (Gas) successfully claimed')}
            </button>
          ) : (
            <button id="drip-button" className="btn-primary btn-block" onClick={() => void claimDrip(getState().address)}>
              {f.dripInFlight ? t('正在极速注入 Drip...', 'Injecting Drip...') : t('立即领 10 gTVX (Gas)', 'Claim 10 gTVX (Gas)')}
            </button>
          )}
        </Card>
        <Card icon={<Award size={18} className="text-neon" />} title={t('众筹及空投代币兑付', 'Crowdfunding & Airdrop Claims')}>
          <p className="card-note">
            {t(
              '如果您在网页端购买或获得了 TVX 申购额度，请输入支付时绑定的电子邮箱与 Order ID 认领。智能合约将进行密签核验并将代币划转入当前钱包。',
              'If you purchased TVX allocations, enter your registered email and Order ID. Cryptographic verification will distribute tokens directly to your active address.',
            )}
          </p>
          <TextField
            id="claim-email"
            label={t('购买时绑定的电子邮箱:', 'Registered Email Address:')}
            placeholder="you@example.com"
            value={f.email}
            onChange={(email) => faucet.set({ email })}
          />
          <TextField
            id="claim-order"
            label={t('众筹账单 Order ID (选填):', 'Crowdfund Order ID (Optional):')}
            placeholder="ORD-..."
            value={f.orderId}
            onChange={(orderId) => faucet.set({ orderId })}
          />
          <button id="claim-button" className="btn-primary btn-block" onClick={submitClaim}>
            {f.claimInFlight ? (
              t('正在校验密签并分发划转...', 'Verifying signature and distributing...')
            ) : (
              <>
                <Check size={16} />
                {t('提交兑现校验并认领', 'Submit & Claim Tokens')}
              </>
            )}
          </button>
        </Card>
      </div>
    </section>
  );
}
