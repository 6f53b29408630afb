import { describe, expect, it } from 'vitest';
import { deriveSessionSigner } from '../src/chain/deriveSessionSigner';
import { DEMO_ADDRESS, DEMO_PHRASE, DEMO_PRIVATE_KEY } from './devnet';

// BIP-39 test phrase; its m/44'/60'/0'/0/0 account is the one every wallet shows for it.
const ABANDON = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const ABANDON_ADDRESS = '0x9858EfFD232B4033E47d90003D41EC34EcaEda94';
const KEY_DIGITS = DEMO_PRIVATE_KEY.slice(2);

describe('a 12-word vault text is a BIP-39 phrase at m/44\'/60\'/0\'/0/0', () => {
  it.each([
    ['the published phrase', ABANDON, ABANDON_ADDRESS],
    ['the devnet demo phrase', DEMO_PHRASE, DEMO_ADDRESS],
    ['upper case', DEMO_PHRASE.toUpperCase(), DEMO_ADDRESS],
    ['surrounding and inner white space', `\n  ${DEMO_PHRASE.split(' ').join(' \t ')}  \n`, DEMO_ADDRESS],
    ['full-width letters (NFKD)', ABANDON.replace(/[a-z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 0xfee0)), ABANDON_ADDRESS],
  ])('%s', (_, text, address) => {
    const signer = deriveSessionSigner(text);
    expect(signer.address).toBe(address);
    expect(signer.privateKey).toMatch(/^0x[0-9a-f]{64}$/);
  });

  it('gives the demo account its own key', () => {
    expect(deriveSessionSigner(DEMO_PHRASE).privateKey).toBe(DEMO_PRIVATE_KEY);
  });

  it.each([
    ['a word outside the list', ABANDON.replace('about', 'aboutt')],
    ['a bad checksum', ABANDON.replace('about', 'abandon')],
  ])('refuses %s without echoing the phrase', (_, text) => {
    let message = '';
    try {
      deriveSessionSigner(text);
    } catch (e) {
      message = (e as Error).message;
    }
    expect(message).not.toBe('');
    expect(message).not.toContain('abandon');
  });
});

describe('any other vault text is a private key', () => {
  it.each([
    ['with "0x"', DEMO_PRIVATE_KEY],
    ['without "0x"', KEY_DIGITS],
    ['upper-case digits', '0x' + KEY_DIGITS.toUpperCase()],
    ['surrounding white space', `  ${KEY_DIGITS}\n`],
  ])('%s gives the same signer', (_, text) => {
    expect(deriveSessionSigner(text)).toEqual({ address: DEMO_ADDRESS, privateKey: DEMO_PRIVATE_KEY });
  });

  it.each([
    ['63 digits', KEY_DIGITS.slice(1)],
    ['65 digits', KEY_DIGITS + 'a'],
    ['63 digits after "0x"', '0x' + KEY_DIGITS.slice(1)],
    ['65 digits after "0x"', DEMO_PRIVATE_KEY + '0'],
    ['an upper-case "0X" prefix', '0X' + KEY_DIGITS],
    ['a non-hex digit', '0x' + KEY_DIGITS.slice(1) + 'g'],
    ['the zero key', '0x' + '0'.repeat(64)],
    ['a key above the curve order', '0x' + 'f'.repeat(64)],
    ['an empty text', '   '],
    ['24 words', `${ABANDON} ${ABANDON}`],
    ['11 words', ABANDON.split(' ').slice(1).join(' ')],
  ])('%s fails with "invalid private key" only', (_, text) => {
    expect(() => deriveSessionSigner(text)).toThrowError(/^invalid private key$/);
  });
});
