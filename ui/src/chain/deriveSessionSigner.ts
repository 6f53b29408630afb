import { Mnemonic, computeAddress } from 'ethers';
import { deriveKey } from './deriveKey';
import type { SessionSigner } from './sessionSigner';

export const DERIVATION_PATH = "m/44'/60'/0'/0/0";

/** The signer of a key of exactly 64 hex digits; the address check refuses zero and keys past the curve order. */
function ofKey(key: string): SessionSigner {
  const privateKey = key.toLowerCase();
  let address: string;
  try {
    address = computeAddress(privateKey);
  } catch {
    throw new Error('invalid private key'); // zero or not below the curve order
  }
  return { address, privateKey };
}

function fromKey(text: string): SessionSigner {
  const key = text.startsWith('0x') ? text : '0x' + text;
  // Checked here rather than by the library, whose errors may carry the value they refused.
  if (!/^0x[0-9a-fA-F]{64}$/.test(key)) throw new Error('invalid private key');
  return ofKey(key);
}

function fromPhrase(words: string[]): SessionSigner {
  const phrase = words.map((w) => w.normalize('NFKD').toLowerCase()).join(' ');
  const seed = Mnemonic.fromPhrase(phrase).computeSeed();
  return ofKey(deriveKey(seed, DERIVATION_PATH).privateKey);
}

/**
 * The session signer of a vault text: exactly 12 words are a BIP-39 English phrase (account
 * m/44'/60'/0'/0/0), anything else is a private key. Errors never contain the text.
 */
export function deriveSessionSigner(vaultText: string): SessionSigner {
  const trimmed = vaultText.trim();
  const words = trimmed.split(/\s+/);
  return words.length === 12 ? fromPhrase(words) : fromKey(trimmed);
}
