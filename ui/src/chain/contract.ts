import { Contract, type ContractRunner, type InterfaceAbi } from 'ethers';
import { CONTRACTS, type RegistryKey } from './endpoints';

/**
 * A handle on the registry's contract with the functions of a human-readable interface:
 * read-only on a provider, able to send on an operation signer.
 */
export function contract(key: RegistryKey, abi: InterfaceAbi, runner: ContractRunner): Contract {
  return new Contract(CONTRACTS[key], abi, runner);
}
