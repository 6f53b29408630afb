// The long operation on the chain that the transfer, stake, claim, unstake, vote and bridge
// buttons run: busy flag -> "info" entry -> client and operation signer -> send and wait ->
// "success" entry -> data refresh; any failure posts the "error" entry with the error's own
// message. The client is destroyed and the busy flag cleared however it ends.
import type { BaseWallet, JsonRpcProvider } from 'ethers';
import { bscProvider } from '../chain/bscProvider';
import { operationSigner } from '../chain/operationSigner';
import { primaryProvider } from '../chain/primaryProvider';
import { errorMessage } from './format';
import type { Message, TextKey } from './i18n';
import { getState, post, setBusy } from './store';
import { startRefresh } from './refresh';

export interface Operation {
  /** The "info" entry posted before connecting; left out by an operation that posts its own. */
  readonly start?: Message;
  /** The "error" entry's text; its {message} is the error's own message. */
  readonly failed: TextKey;
  /** The chain the operation sends on: the primary endpoint, or the BSC endpoint. */
  readonly chain?: 'primary' | 'bsc';
  /** Sends and waits through the operation signer; answers the "success" entry. */
  send(signer: BaseWallet): Promise<Message>;
  /** After the success entry, before the refresh starts: clear the form, record the transfer. */
  succeeded?(): void | Promise<void>;
}

/** Ends an operation with an "error" entry of its own instead of its failed text, and no refresh. */
export class Refused extends Error {
  constructor(readonly entry: Message) {
    super(entry.key);
  }
}

/** Runs the operation for the session signer; without one it does nothing and shows nothing. */
export async function runOperation(op: Operation): Promise<void> {
  const { signer: session, address } = getState();
  if (session === null) return;
  setBusy(true);
  if (op.start !== undefined) post('info', op.start.key, op.start.params);
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await (op.chain === 'bsc' ? bscProvider() : primaryProvider());
    const done = await op.send(operationSigner(session, provider));
    post('success', done.key, done.params);
    await op.succeeded?.();
    startRefresh(address);
  } catch (e) {
    if (e instanceof Refused) post('error', e.entry.key, e.entry.params);
    else post('error', op.failed, { message: errorMessage(e) });
  } finally {
    provider?.destroy();
    setBusy(false);
  }
}
