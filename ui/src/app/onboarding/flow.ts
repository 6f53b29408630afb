// Start, unlock, create and import; each that succeeds completes the onboarding (session.ts).
import { invoke } from '../../host/invoke';
import { errorMessage } from '../../shell/format';
import type { TextKey } from '../../shell/i18n';
import { getState, messageBox, post, say, setBusy, update, type ShellState } from '../../shell/store';
import { startBackgroundUpdateCheck } from '../../update/flow';

export async function start(): Promise<void> {
  startBackgroundUpdateCheck();
  try {
    update({ walletExists: await invoke<boolean>('check_wallet_exists') });
  } catch (e) {
    console.error('check_wallet_exists failed:', errorMessage(e));
  }
}

/**
 * Completes the onboarding for a vault text the host accepted. The session module brings the
 * chain library, which the start-up page does not load; if it cannot load, no signer can be
 * derived, and the user is told so as for any failed derivation.
 */
async function complete(vaultText: string): Promise<void> {
  let session: typeof import('../session');
  try {
    session = await import('../session');
  } catch (e) {
    post('error', 'onboarding.derivationFailed', { message: errorMessage(e) });
    return;
  }
  session.completeOnboarding(vaultText);
}

/**
 * Opens the wallet with the vault text that the host call gives: busy flag, the call, the
 * completion, then the main layout (with `opened`, the state the way in leaves behind) and the
 * message box of `done`, if any. A refusal of the host shows the message box of `failed` and
 * leaves the view as it is.
 */
async function openWallet(
  hostCall: () => Promise<string>,
  failed: TextKey,
  opened: Partial<ShellState> = {},
  done?: TextKey,
): Promise<void> {
  setBusy(true);
  try {
    const vaultText = await hostCall();
    update({ vaultText });
    await complete(vaultText);
    update({ unlocked: true, ...opened });
    if (done !== undefined) messageBox(say(done));
  } catch (e) {
    messageBox(say(failed, { message: errorMessage(e) }));
  } finally {
    setBusy(false);
  }
}

/** The host call of create and import: the vault stores the text, which becomes the vault text. */
function storeVault(text: string, password: string): () => Promise<string> {
  return async () => {
    await invoke<string>('create_wallet', { mnemonic: text, password });
    return text;
  };
}

export async function unlock(): Promise<void> {
  const { password } = getState();
  if (password === '') return;
  await openWallet(() => invoke<string>('unlock_wallet', { password }), 'onboarding.unlockFailed');
}

export async function generatePhrase(): Promise<void> {
  setBusy(true);
  try {
    update({ generatedPhrase: await invoke<string>('generate_mnemonic'), createStepShown: true });
  } catch (e) {
    post('error', 'onboarding.seedFailed', { message: errorMessage(e) });
  } finally {
    setBusy(false);
  }
}

/** The create view's confirm button: the generated phrase under the password. */
export async function createWallet(): Promise<void> {
  const { password, generatedPhrase } = getState();
  if (password === '') {
    messageBox(say('onboarding.passwordNeeded'));
    return;
  }
  await openWallet(storeVault(generatedPhrase, password), 'onboarding.createFailed', { walletExists: true });
}

/** Confirm Import: the trimmed text, a phrase or a key, under the password. */
export async function importWallet(): Promise<void> {
  const { password, importText } = getState();
  const text = importText.trim();
  if (text === '') {
    messageBox(say('onboarding.importTextNeeded'));
    return;
  }
  if (password === '') {
    messageBox(say('onboarding.importPasswordNeeded'));
    return;
  }
  const opened = { walletExists: true, importStepShown: false };
  await openWallet(storeVault(text, password), 'onboarding.importFailed', opened, 'onboarding.imported');
}
