// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";

/// TVX, the chain's main token. The whole fixed supply goes to the deployer, who
/// funds the treasuries and the demo account while seeding.
contract TVXToken is ERC20 {
    constructor(uint256 supply) ERC20("TALVEX Token", "TVX") {
        _mint(msg.sender, supply);
    }
}
