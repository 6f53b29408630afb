import { SigningKey, computeHmac, concat, toBeHex, toUtf8Bytes, type BytesLike } from 'ethers';

/** The order of the secp256k1 group. */
const N = 0xfffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141n;
const HARDENED = 0x80000000;
const PATH = /^m(\/\d+'?)*$/;

/** IL as a scalar and IR as the chain code of an HMAC-SHA512 answer. */
function halves(hmac: string): [bigint, string] {
  return [BigInt(hmac.slice(0, 66)), '0x' + hmac.slice(66)];
}

function checked(k: bigint, il: bigint): bigint {
  // BIP-32 skips such an index; the odds are below 2^-127, so it is refused instead.
  if (il >= N || k === 0n) throw new Error('invalid BIP-32 key at this path');
  return k;
}

/**
 * The private key ("0x" and 64 lower-case hex digits) and chain code at a BIP-32 path such as
 * "m/44'/60'/0'/0/0", derived from a seed with private parent to private child derivation.
 * The chain library's HD wallet does the same, but also carries keystore encryption, which the
 * UI never uses and which would be most of the library's share of the page.
 */
export function deriveKey(seed: BytesLike, path: string): { privateKey: string; chainCode: string } {
  if (!PATH.test(path)) throw new Error('invalid derivation path');
  let [il, chainCode] = halves(computeHmac('sha512', toUtf8Bytes('Bitcoin seed'), seed));
  let k = checked(il, il);
  for (const part of path.split('/').slice(1)) {
    const hardened = part.endsWith("'");
    const number = Number.parseInt(part, 10);
    if (number >= HARDENED) throw new Error('invalid derivation path');
    const index = toBeHex(hardened ? number + HARDENED : number, 4);
    const key = toBeHex(k, 32);
    const data = hardened ? concat(['0x00', key, index]) : concat([SigningKey.computePublicKey(key, true), index]);
    [il, chainCode] = halves(computeHmac('sha512', chainCode, data));
    k = checked((il + k) % N, il);
  }
  return { privateKey: toBeHex(k, 32), chainCode };
}
