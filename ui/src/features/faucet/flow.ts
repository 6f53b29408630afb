// The three exchanges with the faucet service and the claims API. No time limit, no credentials.
import { PROFILE } from '../../config';
import { errorMessage } from '../../shell/format';
import type { Message, TextKey } from '../../shell/i18n';
import { startRefresh } from '../../shell/refresh';
import { getState, messageBox, post, say } from '../../shell/store';
import type { TabLoader } from '../../shell/tabLoaders';
import { faucet } from './state';

const FAUCET = PROFILE.services.faucet;
const CLAIMS = PROFILE.services.claims;
const JSON_HEADERS = { 'Content-Type': 'application/json' };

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

/** The tab load of "faucet": the claim status of the address. */
export const loadClaimStatus: TabLoader = ({ address }) => claimStatus(address);

/** One claim exchange: its flag, its entries and what a granted claim answers. */
interface Claim {
  url: string;
  body: object;
  inFlight: 'dripInFlight' | 'claimInFlight';
  start: TextKey;
  /** The success entry of a granted claim, from the service's answer. */
  granted(answer: { txHash?: unknown }): Message;
  /** The refusal entry with the service's "error" text, and without one. */
  refused: TextKey;
  refusedUnknown: TextKey;
  requestFailed: TextKey;
}

/**
 * Posts the claim and reports the answer; a granted claim starts the data refresh. The answer is
 * read as JSON whatever its status, so an HTML error page fails with the engine's parse message.
 */
async function claim(address: string, c: Claim): Promise<void> {
  faucet.set({ [c.inFlight]: true });
  post('info', c.start);
  try {
    const answer = await fetch(c.url, { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify(c.body) });
    const body = await answer.json();
    if (answer.ok) {
      const done = c.granted(body ?? {});
      post('success', done.key, done.params);
      startRefresh(address);
    } else {
      const error = text(body?.error);
      if (error === undefined) post('error', c.refusedUnknown);
      else post('error', c.refused, { error });
    }
  } catch (e) {
    post('error', c.requestFailed, { message: errorMessage(e) });
  } finally {
    faucet.set({ [c.inFlight]: false });
  }
}

/** The drip claim. A press while one is in flight is ignored. */
export async function claimDrip(address: string): Promise<void> {
  if (faucet.get().dripInFlight) return;
  await claim(address, {
    url: FAUCET + '/api/claim',
    body: { address },
    inFlight: 'dripInFlight',
    start: 'faucet.dripping',
    granted(answer) {
      faucet.set({ claimed: true });
      return { key: 'faucet.dripped', params: { hash: text(answer.txHash) ?? '' } };
    },
    refused: 'faucet.dripRefused',
    refusedUnknown: 'faucet.dripRefusedUnknown',
    requestFailed: 'faucet.dripRequestFailed',
  });
}

/** The crowdfund or airdrop claim with the trimmed fields. The caller checks the e-mail. */
export async function claimTokens(address: string, email: string, orderId: string): Promise<void> {
  await claim(address, {
    url: CLAIMS + '/api/claims',
    body: { address, email, orderId },
    inFlight: 'claimInFlight',
    start: 'faucet.claiming',
    granted: () => ({ key: 'faucet.claimed' }),
    refused: 'faucet.claimRefused',
    refusedUnknown: 'faucet.claimRefusedUnknown',
    requestFailed: 'faucet.claimRequestFailed',
  });
}

/** The claim button: a message box without an e-mail, else the claim with the trimmed fields. */
export function submitClaim(): void {
  const { email, orderId } = faucet.get();
  const trimmed = email.trim();
  if (trimmed === '') {
    messageBox(say('faucet.emailNeeded'));
    return;
  }
  void claimTokens(getState().address, trimmed, orderId.trim());
}
