/** The in-memory account of the unlocked wallet. */
export interface SessionSigner {
  /** EIP-55 mixed case. */
  readonly address: string;
  /** "0x" and 64 lower-case hex digits. */
  readonly privateKey: string;
}
