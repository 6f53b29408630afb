// The three exchanges with the faucet service and the claims API. No time limit, no credentials.
import { PROFILE } from '../../config';
import { followUps } from '../../shell/followUps';
import { post } from '../../shell/store';
import { faucet } from './state';

const FAUCET = PROFILE.services.faucet;
const CLAIMS = PROFILE.services.claims;
const JSON_HEADERS = { 'Content-Type': 'application/json' };

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const text = (value: unknown) => (typeof value === 'string' ? value : undefined);

/** Sets the claimed flag from the faucet service; silent (console only) on any failure. */
export async function claimStatus(address: string): Promise<void> {
  if (address === '') return;
  try {
    const answer = await fetch(FAUCET + '/api/claim-status?address=' + address);
    if (!answer.ok) return;
    const body = await answer.json();
    faucet.set({ claimed: Boolean(body?.claimed) });
  } catch (error) {
    console.error('Failed to fetch Faucet status:', error);
  }
}

/** The drip claim. A press while one is in flight is ignored. */
export async function claimDrip(address: string): Promise<void> {
  if (faucet.get().dripInFlight) return;
  faucet.set({ dripInFlight: true });
  post('info', '正在发起 Drip 申领交易，请稍候...', 'Initiating Drip claim transaction, please wait...');
  try {
    const answer = await fetch(FAUCET + '/api/claim', { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify({ address }) });
    const body = await answer.json();
    if (answer.ok) {
      faucet.set({ claimed: true });
      const hash = text(body?.txHash) ?? '';
      post('success', '成功领取 10 gTVX (Gas)！TX: ' + hash, '10 gTVX (Gas) claimed successfully! TX: ' + hash);
      followUps.dataRefresh(address);
    } else {
      const error = text(body?.error);
      post('error', '申领失败: ' + (error ?? '未知服务器错误'), 'Claim failed: ' + (error ?? 'Unknown server error'));
    }
  } catch (e) {
    post('error', 'Faucet 接口请求失败: ' + message(e), 'Faucet request failed: ' + message(e));
  } finally {
    faucet.set({ dripInFlight: false });
  }
}

/** The crowdfund or airdrop claim with the trimmed fields. The caller checks the e-mail. */
export async function claimTokens(address: string, email: string, orderId: string): Promise<void> {
  faucet.set({ claimInFlight: true });
  post('info', '正在向 TALVEX API 网关提交空投兑付申请...', 'Submitting airdrop claim request to TALVEX API gateway...');
  try {
    const answer = await fetch(CLAIMS + '/api/claims', {
      method: 'POST',
      headers: JSON_HEADERS,
      body: JSON.stringify({ address, email, orderId }),
    });
    const body = await answer.json();
    if (answer.ok) {
      post('success', '空投认领成功！系统正在分发代币，请稍后刷新。', 'Airdrop claimed successfully! Distributing tokens, please refresh.');
      followUps.dataRefresh(address);
    } else {
      const error = text(body?.error);
      post(
        'error',
        '兑付核对失败: ' + (error ?? '未找到有效申购额度'),
        'Claim verification failed: ' + (error ?? 'No valid balance found'),
      );
    }
  } catch (e) {
    post('error', '兑付接口请求失败: ' + message(e), 'Claim request failed: ' + message(e));
  } finally {
    faucet.set({ claimInFlight: false });
  }
}
