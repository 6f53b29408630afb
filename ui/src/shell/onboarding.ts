// Start, unlock, create and import, and the completion that every successful one runs.
import { deriveSessionSigner } from '../chain/deriveSessionSigner';
import { invoke } from '../host/invoke';
import { startBackgroundUpdateCheck } from '../update/hooks';
import { followUps } from './followUps';
import { getState, messageBox, pick, post, setBusy, update } from './store';

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const say = (zh: string, en: string) => pick(getState().language, zh, en);

export async function start(): Promise<void> {
  startBackgroundUpdateCheck();
  try {
    update({ walletExists: await invoke<boolean>('check_wallet_exists') });
  } catch (e) {
    console.error('check_wallet_exists failed:', errorText(e));
  }
}

/**
 * Derives the session signer from the vault text, hands its key to the host without waiting and
 * starts the refresh. A failed derivation is posted; the caller opens the main layout anyway.
 */
export function completeOnboarding(vaultText: string): void {
  let signer;
  try {
    signer = deriveSessionSigner(vaultText);
  } catch (e) {
    const message = errorText(e);
    post('error', '私钥派生失败: ' + message, 'Private key derivation failed: ' + message);
    return;
  }
  update({ address: signer.address, signer });
  invoke<string>('set_active_key', { key: signer.privateKey }).then(
    () => console.log('[Security] Private key synced to secure enclave'),
    (e) => console.error('[Security] Key sync failed:', errorText(e)),
  );
  followUps.dataRefresh(signer.address);
  followUps.faucetClaimStatus(signer.address);
}

export async function unlock(): Promise<void> {
  const { password } = getState();
  if (password === '') return;
  setBusy(true);
  try {
    const vaultText = await invoke<string>('unlock_wallet', { password });
    update({ vaultText });
    completeOnboarding(vaultText);
    update({ unlocked: true });
  } catch (e) {
    messageBox(say('密码错误或无法解密: ', 'Password incorrect or decrypt failed: ') + errorText(e));
  } finally {
    setBusy(false);
  }
}

export async function generatePhrase(): Promise<void> {
  setBusy(true);
  try {
    update({ generatedPhrase: await invoke<string>('generate_mnemonic'), createStepShown: true });
  } catch (e) {
    const message = errorText(e);
    post('error', '助记词生成失败: ' + message, 'Seed generation failed: ' + message);
  } finally {
    setBusy(false);
  }
}

export async function createWallet(): Promise<void> {
  const { password, generatedPhrase } = getState();
  if (password === '') {
    messageBox(say('请输入密码以保护密钥', 'Please enter a password to protect keys'));
    return;
  }
  setBusy(true);
  try {
    await invoke<string>('create_wallet', { mnemonic: generatedPhrase, password });
    update({ vaultText: generatedPhrase });
    completeOnboarding(generatedPhrase);
    update({ unlocked: true, walletExists: true });
  } catch (e) {
    messageBox(say('钱包创建失败: ', 'Wallet creation failed: ') + errorText(e));
  } finally {
    setBusy(false);
  }
}

export async function importWallet(): Promise<void> {
  const { password, importText } = getState();
  const text = importText.trim();
  if (text === '') {
    messageBox(say('请输入助记词或私钥！', 'Please input mnemonic or private key!'));
    return;
  }
  if (password === '') {
    messageBox(say('请设置解密密码！', 'Please set a decryption password!'));
    return;
  }
  setBusy(true);
  try {
    await invoke<string>('create_wallet', { mnemonic: text, password });
    update({ vaultText: text });
    completeOnboarding(text);
    update({ unlocked: true, walletExists: true, importStepShown: false });
    messageBox(say('钱包导入成功！', 'Wallet imported successfully!'));
  } catch (e) {
    messageBox(say('钱包导入失败: ', 'Import failed: ') + errorText(e));
  } finally {
    setBusy(false);
  }
}
