// The "faucet" tab: the one-time gas drip and the crowdfund / airdrop claims.
import { Award, Check, CircleCheck, ShieldCheck } from 'lucide-react';
import { Card, Inset, TextField } from '../../shell/parts';
import { getState, useT } from '../../shell/store';
import { claimDrip, submitClaim } from './flow';
import { faucet } from './state';

export function FaucetScreen() {
  const f = faucet.use();
  const t = useT();
  return (
    <section data-tab="faucet" className="screen">
      <div className="banner">
        <h3 className="card-title">
          <Award size={20} className="text-neon" />
          {t('faucet.title')}
        </h3>
        <p className="card-note flush">{t('faucet.note')}</p>
      </div>
      <div className="card-grid">
        <Card icon={<ShieldCheck size={18} className="text-emerald" />} title={t('faucet.dripTitle')}>
          <p className="card-note">{t('faucet.dripNote')}</p>
          <Inset caption={t('faucet.dripAllocation')}>
            <div className="figure figure-large text-cyan">
              10.0 <span className="figure-unit">gTVX</span>
            </div>
          </Inset>
          {f.claimed ? (
            <button id="drip-claimed" className="btn-primary btn-block" disabled>
              <CircleCheck size={16} />
              {t('faucet.dripClaimed')}
            </button>
          ) : (
            <button id="drip-button" className="btn-primary btn-block" onClick={() => void claimDrip(getState().address)}>
              {f.dripInFlight ? t('faucet.dripInFlight') : t('faucet.dripClaim')}
            </button>
          )}
        </Card>
        <Card icon={<Award size={18} className="text-neon" />} title={t('faucet.claimsTitle')}>
          <p className="card-note">{t('faucet.claimsNote')}</p>
          <TextField
            id="claim-email"
            label={t('faucet.email')}
            placeholder="you@example.com"
            value={f.email}
            onChange={(email) => faucet.set({ email })}
          />
          <TextField
            id="claim-order"
            label={t('faucet.order')}
            placeholder="ORD-..."
            value={f.orderId}
            onChange={(orderId) => faucet.set({ orderId })}
          />
          <button id="claim-button" className="btn-primary btn-block" onClick={submitClaim}>
            {f.claimInFlight ? (
              t('faucet.claimInFlight')
            ) : (
              <>
                <Check size={16} />
                {t('faucet.claim')}
              </>
            )}
          </button>
        </Card>
      </div>
    </section>
  );
}
