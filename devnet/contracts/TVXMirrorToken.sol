// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";

/// mTVX on the BSC side. Only the mirror bridge mints; anyone burns their own.
contract TVXMirrorToken is ERC20, Owned {
    address public minter;

    constructor() ERC20("TALVEX Mirror Token", "mTVX") {}

    /// Set once, right after the mirror bridge is deployed.
    function setMinter(address minter_) external onlyOwner {
        require(minter == address(0), "minter already set");
        minter = minter_;
    }

    function mint(address to, uint256 amount) external {
        require(msg.sender == minter, "caller is not the minter");
        _mint(to, amount);
    }

    function burn(uint256 amount) external {
        _burn(msg.sender, amount);
    }
}
